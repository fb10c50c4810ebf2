/*
 * Decodes the icon resource on each call; a failed read yields a null icon.
 */
#include "app/widgets/morlixicon.h"

#include <QImageReader>
#include <QPixmap>

QIcon morlixIcon()
{
    QImageReader reader(QStringLiteral(":/icon.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}
