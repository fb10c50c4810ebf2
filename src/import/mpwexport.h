#pragma once

#include "import/siteimport.h"

#include <QJsonObject>
#include <QStringView>

// Spectre's and Master Password's exports: the flat text (formats 0 to 2) and the JSON.
namespace SpectreExport {

std::variant<SiteImport::Sites, SiteImport::Error> fromJson(const QJsonObject &root);
std::variant<SiteImport::Sites, SiteImport::Error> fromFlat(QStringView text);

bool looksLikeFlat(QStringView firstLine);

} // namespace SpectreExport
