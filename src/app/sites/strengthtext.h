#pragma once

#include "derive/strength.h"

#include <QString>

#include <cmath>

// A password's strength as the site commands show it: "≈ 95 bits", rounded down, as the weak-settings
// warning counts it.
inline QString strengthText(const SiteRecord::Settings &settings)
{
    return QStringLiteral("≈ %1 bits").arg(int(std::floor(Strength::bitsOf(settings))));
}
