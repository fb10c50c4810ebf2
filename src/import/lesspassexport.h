#pragma once

#include "import/siteimport.h"

#include <QJsonObject>
#include <QStringView>

// LessPass's exports: the JSON its command line saves (one page of profiles) and its CSV.
namespace LessPassExport {

std::variant<SiteImport::Sites, SiteImport::Error> fromJson(const QJsonObject &root);
// The whole text of a CSV whose first line is name,url,username,password; the password column is
// wiped where it was read.
std::variant<SiteImport::Sites, SiteImport::Error> fromCsv(QString &text);

bool looksLikeCsv(QStringView firstLine);

} // namespace LessPassExport
