#pragma once

#include <QIcon>
#include <QPixmap>

namespace ts2 {

// The pictures made for this program, drawn at the screen's device-pixel ratio so that they
// stay sharp on dense screens. Sizes are in logical pixels.

// An open folder with a curved arrow into it, 16 x 15.
QPixmap FolderPicture(qreal ratio);

// A black arrow pointing down or up, size x size.
QPixmap ArrowPicture(bool down, int size, qreal ratio);

// The product's logo: two pages of tesserae on a blue tile.
QPixmap ProductLogo(int size, qreal ratio);

// The maker's logo: three contributors side by side.
QPixmap MakerLogo(int size, qreal ratio);

// The program's icon: the product logo at the sizes desktops use.
QIcon ProgramIcon();

}  // namespace ts2
