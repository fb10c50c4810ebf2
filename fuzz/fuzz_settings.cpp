// Any bytes as morlix.ini: loading gives a state the window can use, deriving with it works, and
// saving other settings into the same bytes reads back as exactly those settings.
#include "charset/charactersets.h"
#include "derive/derivation.h"
#include "settings/settingsfile.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const SettingsFile::Settings settings = SettingsFile::parse(bytes).settings;

    const int count = CharacterSets::characterCount(settings.characterSet);
    const Derivation::Result result = Derivation::derive(QStringLiteral("site"), QStringLiteral("pw"),
                                                         settings.hashIndex, settings.characterSet);
    const bool knownHash = settings.hashIndex >= 0 && settings.hashIndex < Derivation::hashCount;
    require(knownHash || result.refusal == Derivation::Refusal::UnknownHash);
    require(!knownHash || count != 0 || result.refusal == Derivation::Refusal::EmptyCharacterSet);
    require(result.refusal != Derivation::Refusal::None
            || result.password.size()
                    == Derivation::digestLength(settings.hashIndex)
                            * (count == 16 && result.output != CharacterSets::Output::Mapped ? 2 : 1));

    // The file's own lines around the keys, however odd, never change what the keys read back as.
    SettingsFile::Settings changed = settings;
    changed.hashIndex = int(size % 29) - 7;
    changed.characterSet.characterAllSelected = !settings.characterSet.characterAllSelected;
    changed.characterSet.groupSpecial2Selected = !settings.characterSet.groupSpecial2Selected;
    const QByteArray head = bytes.left(48);
    changed.characterSet.customCharacterSet = size % 2
            ? QString::fromLatin1(head)
            : QString::fromUtf8(head).remove(QChar::ReplacementCharacter);
    const SettingsFile::Loaded back = SettingsFile::parse(SettingsFile::withSettings(bytes, changed));
    require(back.malformedKeys.isEmpty());
    require(back.settings == changed);
    return 0;
}
