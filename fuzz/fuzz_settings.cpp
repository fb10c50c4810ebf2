// Any bytes as morlix.ini: loading gives a state the window can use, and deriving with it works.
#include "charset/charactersets.h"
#include "derive/derivation.h"
#include "settings/settingsfile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    static int counter = 0;
    // A new name each time: QSettings caches what it has read under a file name.
    const QString fileName = dir.filePath(QStringLiteral("morlix%1.ini").arg(counter++));
    {
        QFile file(fileName);
        if (!file.open(QIODevice::WriteOnly))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qsizetype(size));
    }
    const SettingsFile::Settings settings = SettingsFile::load(fileName);
    QFile::remove(fileName);

    const int count = CharacterSets::characterCount(settings.characterSet);
    const Derivation::Result result = Derivation::derive(QStringLiteral("site"), QStringLiteral("pw"),
                                                         settings.hashIndex, settings.characterSet);
    const bool knownHash = settings.hashIndex >= 0 && settings.hashIndex < Derivation::hashCount;
    if (!knownHash && result.refusal != Derivation::Refusal::UnknownHash)
        std::abort();
    if (knownHash && count == 0 && result.refusal != Derivation::Refusal::EmptyCharacterSet)
        std::abort();
    if (result.refusal == Derivation::Refusal::None
        && result.password.size()
                != Derivation::digestLength(settings.hashIndex)
                        * (count == 16 && result.output != CharacterSets::Output::Mapped ? 2 : 1))
        std::abort();
    return 0;
}
