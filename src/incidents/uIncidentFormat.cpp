/*
 * Turns ids into display text and status indexes into icons. Each text lookup scans its list and
 * returns the first match. The icons are painted once, on the first call.
 */
#include "uIncidentFormat.h"

#include <QPainter>
#include <QPixmap>
#include <vector>

QString LookupText(const QList<TInfoCel>& list, int id) {
    for (const TInfoCel& entry : list)
        if (entry.Id == id)
            return entry.Description;
    return QString();
}

QString UserNameById(int id) {
    // Before the data module exists there are no accounts to search, so the name is empty.
    if (!dmData)
        return QString();
    for (const TUser& user : dmData->UsersList)
        if (user.Id == id)
            return user.Name;
    return QString();
}

QIcon StatusImage(int index) {
    // Fourteen dots around the colour wheel, drawn once.
    static const std::vector<QIcon> images = [] {
        std::vector<QIcon> made;
        for (int i = 0; i < StatusImageCount; ++i) {
            QPixmap picture(20, 20);
            picture.fill(Qt::transparent);
            QPainter painter(&picture);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QColor(60, 60, 60));
            // Hues are spread evenly in whole degrees. With 14 images, index 1 gets 360/14 = 25
            // and index 13 gets 334.
            painter.setBrush(QColor::fromHsv(i * 360 / StatusImageCount, 170, 230));
            painter.drawEllipse(3, 3, 14, 14);
            painter.end();
            made.emplace_back(picture);
        }
        return made;
    }();
    return index >= 0 && index < StatusImageCount ? images[size_t(index)] : QIcon();
}
