/*
 * Saves and restores a top-level window's placement, its normal bounds and whether it is
 * maximized, as values under the registry key Path plus Key. The object is a child of its window
 * and filters its events: when Automatic is set, the first Show loads the placement and every
 * Close saves it. LoadPlacement reads each value with the window's current bounds as the default,
 * can shift or shrink the outer frame into the work area of the screen it overlaps most, then sets
 * the normal bounds before maximizing.
 */
#include "settings/FormSaver.h"

#include <limits>

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include "common/ChatException.h"

namespace tessra {

TFormSaver::TFormSaver(QWidget* owner, TRegistry& registry, QString path)
    : QObject(owner), Path(std::move(path)), Owner(owner), Registry(registry) {
  // Throws TChatException for a null owner or a widget that is not a window.
  if (owner == nullptr || !owner->isWindow()) {
    throw TChatException("The placement saver needs a window as its owner");
  }
  owner->installEventFilter(this);
}

QString TFormSaver::KeyPath() const {
  QString path = Path;
  // A Path of "Software\App" and a Key of "Main" give "Software\App\Main"; a Path that already
  // ends in a backslash gets no second one.
  if (!path.endsWith(QLatin1Char('\\'))) {
    path += QLatin1Char('\\');
  }
  return path + Key;
}

QRect TFormSaver::ClampToWorkArea(const QRect& bounds, const QRect& workArea) {
  int top = bounds.top();
  int left = bounds.left();
  int height = bounds.height();
  int width = bounds.width();
  const int areaTop = workArea.top();
  const int areaLeft = workArea.left();
  const int areaBottom = workArea.top() + workArea.height();
  const int areaRight = workArea.left() + workArea.width();
  if (top < areaTop) {
    top = areaTop;
  }
  if (left < areaLeft) {
    left = areaLeft;
  }
  // The area's bottom and right are taken one past its last pixel, so a rect ending exactly at the
  // edge fits.
  if (top + height > areaBottom) {
    top = areaBottom - height;
  }
  // Still above the top after moving up means the rect is taller than the area, so it takes the
  // area's full height.
  if (top < areaTop) {
    top = areaTop;
    height = workArea.height();
  }
  if (left + width > areaRight) {
    // In a 0 to 1000 wide area, left 900 and width 300 become left 700; width 1200 gives left
    // -200, so left becomes 0 and width 1000.
    left = areaRight - width;
  }
  if (left < areaLeft) {
    left = areaLeft;
    width = workArea.width();
  }
  return QRect(left, top, width, height);
}

QRect TFormSaver::NearestWorkArea(const QRect& bounds) {
  const QScreen* best = nullptr;
  long long bestArea = 0;
  long long bestDistance = std::numeric_limits<long long>::max();
  for (const QScreen* screen : QGuiApplication::screens()) {
    const QRect geometry = screen->geometry();
    const QRect common = geometry.intersected(bounds);
    // 64-bit products keep large areas and squared distances from overflowing int.
    const long long area = common.isEmpty() ? 0 : 1LL * common.width() * common.height();
    const QPoint delta = geometry.center() - bounds.center();
    const long long distance = 1LL * delta.x() * delta.x() + 1LL * delta.y() * delta.y();
    // The screen with the largest overlap wins; only while no screen overlaps does the nearest
    // centre decide.
    if (area > bestArea || (bestArea == 0 && area == 0 && distance < bestDistance)) {
      best = screen;
      bestArea = area;
      bestDistance = distance;
    }
  }
  if (best == nullptr) {
    best = QGuiApplication::primaryScreen();
  }
  // With no screens at all the bounds come back as the work area, and the clamp then leaves them
  // unchanged.
  return best != nullptr ? best->availableGeometry() : bounds;
}

void TFormSaver::LoadPlacement() {
  // Set first so later Show events do not load the placement again.
  Loaded = true;
  bool maximized = DefaultMaximized;
  // A maximized window's normal geometry gives its restored bounds as the defaults.
  QRect normal = Owner->isMaximized() ? Owner->normalGeometry() : Owner->geometry();
  // The key is not created here; without it the current bounds and DefaultMaximized stay.
  if (auto key = Registry.OpenKey(KeyPath(), false)) {
    const int top = key->ReadInteger(QStringLiteral("Top"), normal.top());
    const int left = key->ReadInteger(QStringLiteral("Left"), normal.left());
    const int height = key->ReadInteger(QStringLiteral("Height"), normal.height());
    const int width = key->ReadInteger(QStringLiteral("Width"), normal.width());
    maximized = key->ReadBool(QStringLiteral("Maximized"), maximized);
    // Hand-edited sizes must not make a window of no size at all.
    normal =
        QRect(left, top, width > 0 ? width : normal.width(), height > 0 ? height : normal.height());
  }
  if (KeepOnScreen) {
    // The frame, where the platform already knows it, has to fit as well.
    const QRect frame = Owner->frameGeometry();
    const QRect client = Owner->geometry();
    // Frame margins come from the frame and client rects; a window the platform has not framed yet
    // gives zero margins.
    const QMargins margins(client.left() - frame.left(), client.top() - frame.top(),
                           frame.right() - client.right(), frame.bottom() - client.bottom());
    const QRect outer = normal.marginsAdded(margins);
    normal = ClampToWorkArea(outer, NearestWorkArea(outer)).marginsRemoved(margins);
  }
  // Repaints stay off while the state and geometry change, then go back to what they were.
  const bool updates = Owner->updatesEnabled();
  Owner->setUpdatesEnabled(false);
  // Clearing maximized, minimized and full-screen states makes setGeometry set the normal bounds.
  if (Owner->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
    Owner->setWindowState(Owner->windowState() &
                          ~(Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen));
  }
  // The normal bounds go first, so the window maximizes on the screen they are
  // on and returns to them when restored.
  Owner->setGeometry(normal);
  if (maximized) {
    Owner->setWindowState(Owner->windowState() | Qt::WindowMaximized);
  }
  Owner->setUpdatesEnabled(updates);
}

void TFormSaver::SavePlacement() {
  const bool maximized = Owner->isMaximized();
  // A maximized window saves its normal bounds, so the next restore returns to them.
  const QRect normal = maximized ? Owner->normalGeometry() : Owner->geometry();
  auto key = Registry.OpenKey(KeyPath(), true);
  if (!key) {
    return;
  }
  key->WriteInteger(QStringLiteral("Top"), normal.top());
  key->WriteInteger(QStringLiteral("Left"), normal.left());
  key->WriteInteger(QStringLiteral("Height"), normal.height());
  key->WriteInteger(QStringLiteral("Width"), normal.width());
  key->WriteBool(QStringLiteral("Maximized"), maximized);
}

bool TFormSaver::eventFilter(QObject* watched, QEvent* event) {
  // With Automatic off the filter loads and saves nothing.
  if (watched == Owner && Automatic) {
    if (event->type() == QEvent::Show && !Loaded) {
      LoadPlacement();
    } else if (event->type() == QEvent::Close) {
      SavePlacement();
    }
  }
  // The event is never consumed; the base filter's result is returned.
  return QObject::eventFilter(watched, event);
}

} // namespace tessra
