/*
 * Floats a search panel over a chat console: typing or toggling an option reruns the console's
 * find, the arrows and Enter step its current match, and the label shows the position and count
 * the console reports. The console holds all match state; the bar only forwards queries and reads
 * results back. Event filters keep it placed over the console's top right corner while visible.
 */
#include "app/FindBar.h"

#include <algorithm>

#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QToolButton>

#include "console/ChatConsole.h"

namespace tessra {

namespace {

QToolButton* MakeButton(QWidget* parent, const QString& text, const QString& tip) {
  auto* button = new QToolButton(parent);
  button->setText(text);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  return button;
}

} // namespace

TFindBar::TFindBar(TChatConsole& console, QWidget& host) : QWidget(&host), Console(console) {
  setObjectName(QStringLiteral("FindBar"));
  setAutoFillBackground(true);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(4, 2, 2, 2);
  Edit = new QLineEdit(this);
  Edit->setPlaceholderText(tr("Find"));
  Edit->setClearButtonEnabled(true);
  WholeWord = new QCheckBox(tr("Whole word"), this);
  MatchCase = new QCheckBox(tr("Match case"), this);
  Count = new QLabel(this);
  // Room for any count from the start, so that the bar does not change size as the user types.
  const QFontMetrics metrics = Count->fontMetrics();
  // The width fits the wider of "No matches" and a sample "500 of 9999"; longer counts can still
  // widen it.
  Count->setMinimumWidth(std::max(metrics.horizontalAdvance(tr("No matches")),
                                  metrics.horizontalAdvance(tr("%1 of %2").arg(500).arg(9999))));
  QToolButton* previous = MakeButton(this, QStringLiteral("\u25B2"), tr("Newer (Shift+Enter)"));
  QToolButton* next = MakeButton(this, QStringLiteral("\u25BC"), tr("Older (Enter)"));
  QToolButton* close = MakeButton(this, QStringLiteral("\u2715"), tr("Close (Escape)"));
  for (QWidget* part :
       std::initializer_list<QWidget*>{Edit, WholeWord, MatchCase, Count, previous, next, close}) {
    layout->addWidget(part);
  }
  connect(Edit, &QLineEdit::textChanged, this, [this] { Search(); });
  connect(WholeWord, &QCheckBox::toggled, this, [this] { Search(); });
  connect(MatchCase, &QCheckBox::toggled, this, [this] { Search(); });
  connect(previous, &QToolButton::clicked, this, [this] { Step(true); });
  connect(next, &QToolButton::clicked, this, [this] { Step(false); });
  connect(close, &QToolButton::clicked, this, [this] { Close(); });
  // Lines coming and going change the count while the bar is open.
  connect(&Console, &TChatConsole::FoundChanged, this, [this] { ShowCount(); });
  // A move or resize of either the console or its parent can shift where the console sits in the
  // host.
  Console.installEventFilter(this);
  if (Console.parentWidget() != nullptr) {
    Console.parentWidget()->installEventFilter(this);
  }
  hide();
}

void TFindBar::Open() {
  Place();
  show();
  raise();
  Edit->setFocus(Qt::ShortcutFocusReason);
  Edit->selectAll();
  // The search comes after show because Search returns early while the bar is hidden.
  Search();
}

void TFindBar::Close() {
  hide();
  // Clearing the console's find removes the marks; focus returns to the console so typing goes on
  // there.
  Console.ClearFind();
  Console.setFocus(Qt::OtherFocusReason);
}

void TFindBar::Search() {
  // While hidden, text or option changes made through the accessors start no search.
  if (!isVisible()) {
    return;
  }
  Console.Find(Edit->text(), TSearchOptions{.MatchCase = MatchCase->isChecked(),
                                            .WholeWord = WholeWord->isChecked()});
  ShowCount();
}

// `back` moves to the newer match: the bar counts from the newest line up the history.
void TFindBar::Step(bool back) {
  if (back) {
    Console.FindPrevious();
  } else {
    Console.FindNext();
  }
  ShowCount();
}

void TFindBar::ShowCount() {
  if (Edit->text().isEmpty()) {
    // An empty query shows no count at all rather than "No matches".
    Count->clear();
  } else if (Console.FoundCount() == 0) {
    Count->setText(tr("No matches"));
  } else {
    // The console's index is zero-based: current index 0 of 3 matches shows as "1 of 3".
    Count->setText(tr("%1 of %2").arg(Console.CurrentFoundIndex() + 1).arg(Console.FoundCount()));
  }
}

void TFindBar::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
    // Shift held gives back = true, the newer match; plain Enter goes older.
    Step((event->modifiers() & Qt::ShiftModifier) != 0);
    event->accept();
    return;
  case Qt::Key_Escape:
    Close();
    event->accept();
    return;
  default:
    QWidget::keyPressEvent(event);
  }
}

bool TFindBar::eventFilter(QObject* watched, QEvent* event) {
  const bool moved = event->type() == QEvent::Resize || event->type() == QEvent::Move;
  // Only moves and resizes of the console or its parent matter, and only while visible; Open
  // places the bar again when shown.
  if (moved && isVisible() && (watched == &Console || watched == Console.parentWidget())) {
    Place();
  }
  return QWidget::eventFilter(watched, event);
}

// Over the top right corner of the lines, clear of the scroll bar.
void TFindBar::Place() {
  const int bar =
      Console.verticalScrollBar()->isVisible() ? Console.verticalScrollBar()->width() : 0;
  // The room leaves out a visible scroll bar: a console 600 wide with a 15-pixel bar gives room
  // 585, and the bar ends at x 585 of the console.
  const int room = std::max(0, Console.width() - bar);
  const int width = std::min(sizeHint().width(), room);
  // Console coordinates are mapped into the host, the bar's parent, since the bar is not the
  // console's child.
  const QPoint origin = Console.mapTo(parentWidget(), QPoint(0, 0));
  setGeometry(origin.x() + room - width, origin.y(), width, sizeHint().height());
}

} // namespace tessra
