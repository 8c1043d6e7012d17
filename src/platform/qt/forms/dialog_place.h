#pragma once
// Where a dialog goes: centred over a rectangle (its owner, or the screen), then moved back left
// or up, and right or down, as far as needed to lie wholly within the screen's room.
#include <QRect>
#include <QScreen>

namespace glomix {

inline QPoint CentredWithin(QSize size, const QRect& over, const QScreen* screen) {
  QRect place(QPoint(0, 0), size);
  place.moveCenter(over.center());
  if (screen) {
    const QRect room = screen->availableGeometry();
    if (place.right() > room.right()) place.moveRight(room.right());
    if (place.bottom() > room.bottom()) place.moveBottom(room.bottom());
    if (place.left() < room.left()) place.moveLeft(room.left());
    if (place.top() < room.top()) place.moveTop(room.top());
  }
  return place.topLeft();
}

}  // namespace glomix
