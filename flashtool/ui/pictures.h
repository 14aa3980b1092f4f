#pragma once
// The program's small pictures, drawn at run time so no image files ship.
#include <QIcon>
#include <QPixmap>

namespace qv {

enum class Picture {
    App,        // the program's icon (window, notification area, about box)
    Printer,    // the write page's printer and the history's printer column
    File,       // the write page's firmware file
    PortSerial, // serial and parallel ports
    PortUsb,
    PortNet,
    Written, // a history row whose file was written
    Failed,  // a history row whose file was not written
    Open,
    Save,
    Delete,
};

QPixmap DrawPicture(Picture picture, int size = 32);
QIcon PictureIcon(Picture picture);

} // namespace qv
