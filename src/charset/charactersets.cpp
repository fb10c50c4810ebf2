/*
 * Turns a character set choice into the characters it stands for, and rewrites such choices for
 * the dialog and the command line. resolve picks one mode and passes the characters through
 * sortString, so the same characters typed in another order give the same set; characterCount
 * measures that result. applyState and parseCharset both work on a copy and use chooseOnly to
 * leave one mode flag set. Nothing is kept between calls except a constant table of the group
 * texts.
 */
#include "charset/charactersets.h"

#include <algorithm>
#include <vector>

namespace CharacterSets {

namespace {

// Built on the first call and shared afterwards. The texts line up with groupFlags index by index,
// so reordering one without the other would make a tick add the wrong characters.
const std::array<QString, groupCount> &groups()
{
    static const std::array<QString, groupCount> texts = {
            QStringLiteral("abcdefghijklmnopqrstuvwxyz"),
            QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            QStringLiteral("0123456789"),
            QStringLiteral("!?#-+.,;:_"),
            QStringLiteral("<({[]})>"),
            QStringLiteral("@$%&*="),
            QStringLiteral("\"'/\\^`|~"),
    };
    return texts;
}

} // namespace

QString group(int number)
{
    // Numbers start at 1 and the array at 0: group(3) reads index 2, the digits, while 0 or 8
    // gives an empty string.
    return number >= 1 && number <= groupCount ? groups()[number - 1] : QString();
}

QString allPrintable()
{
    QString text;
    // Both ends count: 126 - 33 + 1 = 94 units.
    text.reserve(0x7E - 0x21 + 1);
    for (char16_t c = 0x21; c <= 0x7E; ++c)
        text.append(QChar(c));
    return text;
}

QString sortString(QString text)
{
    // Ascending unsigned code unit values: exactly the order of a plain exchange sort.
    char16_t *begin = reinterpret_cast<char16_t *>(text.data());
    // data() has detached the by-value copy, so sorting in place cannot change the caller's
    // string.
    char16_t *end = begin + text.size();
    if (text.size() < 4096) {
        std::sort(begin, end);
        return text;
    }
    // A long custom set (a line edit holds up to 32,767 units): counting is linear.
    std::vector<quint32> counts(0x10000, 0);
    for (const char16_t *unit = begin; unit != end; ++unit)
        ++counts[*unit];
    char16_t *out = begin;
    // Writes each value as often as it was counted: two a and one b come out as "aab". The counts
    // add up to the text's length, so out stops exactly at end.
    for (quint32 value = 0; value < counts.size(); ++value)
        out = std::fill_n(out, counts[value], char16_t(value));
    return text;
}

QString groupedSet(const CharacterSettingsState &state)
{
    QString text;
    for (int i = 0; i < groupCount; ++i) {
        if (state.*groupFlags[i])
            text += groups()[i];
    }
    return sortString(text);
}

QString customSet(const CharacterSettingsState &state)
{
    return sortString(state.customCharacterSet);
}

Choice resolve(const CharacterSettingsState &state)
{
    if (state.charactersHexLowercaseSelected)
        return {Output::HexLowercase, {}};
    if (state.charactersHexUppercaseSelected)
        return {Output::HexUppercase, {}};
    if (state.characterAllSelected)
        return {Output::Mapped, sortString(allPrintable())};
    if (state.characterGroupedSelected)
        return {Output::Mapped, groupedSet(state)};
    if (state.charactersCustomSelected)
        return {Output::Mapped, customSet(state)};
    return {Output::Mapped, {}};
}

int characterCount(const CharacterSettingsState &state)
{
    const Choice choice = resolve(state);
    return choice.output == Output::Mapped ? int(choice.set.size()) : 16;
}

namespace {

// The radio buttons in the order setState checks them.
constexpr std::array<bool CharacterSettingsState::*, 5> modeFlags = {
        &CharacterSettingsState::characterAllSelected,
        &CharacterSettingsState::characterGroupedSelected,
        &CharacterSettingsState::charactersHexLowercaseSelected,
        &CharacterSettingsState::charactersHexUppercaseSelected,
        &CharacterSettingsState::charactersCustomSelected,
};

void chooseOnly(CharacterSettingsState &state, bool CharacterSettingsState::*mode)
{
    // Compares member pointers, not values: the flag named by mode becomes true and the other four
    // become false.
    for (bool CharacterSettingsState::*flag : modeFlags)
        state.*flag = flag == mode;
}

} // namespace

CharacterSettingsState applyState(const CharacterSettingsState &previous,
                                  const CharacterSettingsState &incoming)
{
    CharacterSettingsState state = incoming;
    // A checked button cannot be unchecked directly; checking another one unchecks it.
    bool CharacterSettingsState::*checked = nullptr;
    // If previous has several modes set, the first in this order counts; for incoming, below, the
    // last one does.
    for (bool CharacterSettingsState::*flag : modeFlags) {
        if (previous.*flag && !checked)
            checked = flag;
    }
    for (bool CharacterSettingsState::*flag : modeFlags) {
        if (incoming.*flag)
            checked = flag;
    }
    // checked is still null when neither state has a mode; the flags of incoming, all false, then
    // stay as they are.
    if (checked)
        chooseOnly(state, checked);
    state.customCharacterSet.truncate(customTextMaxLength);
    return state;
}

std::optional<CharacterSettingsState> parseCharset(QStringView text, const CharacterSettingsState &base)
{
    CharacterSettingsState state = base;
    if (text == u"all") {
        chooseOnly(state, &CharacterSettingsState::characterAllSelected);
    } else if (text == u"hexl") {
        chooseOnly(state, &CharacterSettingsState::charactersHexLowercaseSelected);
    } else if (text == u"hexu") {
        chooseOnly(state, &CharacterSettingsState::charactersHexUppercaseSelected);
    } else if (text.startsWith(u"custom:")) {
        chooseOnly(state, &CharacterSettingsState::charactersCustomSelected);
        state.customCharacterSet = text.sliced(7).toString();
    } else if (text.startsWith(u"grouped:")) {
        // "grouped:" is 8 characters long, so with nothing after it this is an empty view, which
        // the size test turns away.
        const QStringView bits = text.sliced(8);
        if (bits.size() != groupCount)
            return std::nullopt;
        for (int i = 0; i < groupCount; ++i) {
            if (bits[i] != u'0' && bits[i] != u'1')
                return std::nullopt;
            // A bad digit further on may leave some flags already written, but only in the local
            // copy, which is then dropped.
            state.*groupFlags[i] = bits[i] == u'1';
        }
        chooseOnly(state, &CharacterSettingsState::characterGroupedSelected);
    } else {
        return std::nullopt;
    }
    return state;
}

} // namespace CharacterSets
