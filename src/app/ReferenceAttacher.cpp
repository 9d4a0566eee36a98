/*
 * Keeps the reference attached to the next message in step with the widgets around it. The
 * constructor gives the icon view its single item, filters the view's keys and its viewport's
 * mouse clicks, and ties the view's visibility to every change of the attachment. The attach
 * action and a double click open one dialog, held through a guarded pointer and built again once
 * it is gone. The dialog's OK runs AttachReference, and its errors go to the error line. Outgoing
 * mark-up and the text blob both read the attachment with the same default colour.
 */
#include "app/ReferenceAttacher.h"

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QTextDocument>
#include <QTextEdit>

#include "engine/VeyraBlob.h"
#include "references/AttachForm.h"
#include "references/ReferenceLabel.h"
#include "settings/Prompt.h"
#include "text/ChatTextCodec.h"
#include "text/ColorCodes.h"
#include "text/RichTextTransforms.h"

namespace tessra {

namespace {

// A small page with lines of text in the reference colour.
QIcon ReferenceIcon() {
  constexpr int kSize = 32;
  QPixmap picture(kSize, kSize);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  // Half-pixel corners put the 1-pixel border on pixel centres, so antialiasing keeps it sharp.
  const QRectF page(6.5, 2.5, 19, 27);
  painter.setPen(QPen(QColor(0x40, 0x40, 0x60), 1));
  painter.setBrush(QColor(0x10, 0x10, 0x18));
  painter.drawRoundedRect(page, 2, 2);
  painter.setPen(QPen(QColor::fromRgb(kReferenceColor), 2));
  // Five lines at y = 8, 12.5, 17, 21.5 and 26; the last is shorter and stops at x = 17.
  for (int row = 0; row < 5; ++row) {
    const qreal y = 8 + row * 4.5;
    painter.drawLine(QPointF(10, y), QPointF(row == 4 ? 17 : 22, y));
  }
  // Painting must end before the pixmap is copied into the icon.
  painter.end();
  return QIcon(picture);
}

} // namespace

TReferenceAttacher::TReferenceAttacher(TParts parts) : Parts(std::move(parts)) {
  QListWidget& view = *Parts.RefListView;
  // The view owns its one item, whose text is empty so only the icon shows.
  auto* item = new QListWidgetItem(ReferenceIcon(), QString(), &view);
  item->setToolTip(QStringLiteral("Attached reference: double-click to change it, Delete to "
                                  "remove it"));
  item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  view.setToolTip(item->toolTip());
  // Key presses go to the view itself and mouse clicks to its viewport, so both are filtered.
  view.installEventFilter(this);
  view.viewport()->installEventFilter(this);
  view.setVisible(false);

  // Each change to the attachment shows or hides the view.
  Attached.OnChange = [this](TAttachment&) { ShowAttachment(); };
  connect(Parts.AttachAction, &QAction::triggered, this, [this] { AttachActionExecute(); });
}

TReferenceAttacher::~TReferenceAttacher() {
  Parts.RefListView->removeEventFilter(this);
  Parts.RefListView->viewport()->removeEventFilter(this);
  if (Dialog) {
    // The dialog is the window's child and goes with it; nothing it does may reach here.
    Dialog->OnAttach = nullptr;
    Dialog->OnError = nullptr;
    // A dialog still run afterwards returns Rejected at once instead of going through the prompt.
    Dialog->ExecDialog = [](QDialog&) { return int(QDialog::Rejected); };
  }
}

TAttachForm* TReferenceAttacher::AttachForm() const {
  return Dialog.data();
}

QColor TReferenceAttacher::DefaultColor() const {
  return Parts.DefaultColor ? Parts.DefaultColor() : Parts.Input->palette().color(QPalette::Text);
}

void TReferenceAttacher::ShowAttachment() {
  Parts.RefListView->setVisible(Attached.Exists());
}

void TReferenceAttacher::AttachActionExecute() {
  // The guarded pointer turns null once the dialog is destroyed; an open dialog is only raised
  // again, keeping what its editor holds.
  if (!Dialog) {
    Dialog = new TAttachForm(Parts.Window);
    TPrompt* prompt = Parts.Prompt;
    // Without a prompt, ExecDialog is left untouched.
    if (prompt != nullptr) {
      Dialog->ExecDialog = [prompt](QDialog& dialog) { return prompt->ExecDialog(dialog); };
    }
    Dialog->OnAttach = [this](TAttachForm&, const QTextDocument& reference) {
      AttachReference(reference);
    };
    Dialog->OnError = [this](TAttachForm&, const QString& message) {
      if (Parts.ErrorLine) {
        Parts.ErrorLine(message);
      }
    };
    Dialog->LoadAttachment(Attached);
  }
  Dialog->show();
  Dialog->raise();
  Dialog->activateWindow();
}

void TReferenceAttacher::AttachReference(const QTextDocument& reference) {
  // When the free function returns false, the typing colour and focus stay as they were.
  if (!tessra::AttachReference(reference, *Parts.Input, Attached)) {
    return;
  }
  if (Parts.TypingColorRestored) {
    Parts.TypingColorRestored();
  }
  // Back to typing the message the reference goes with.
  if (Parts.Window != nullptr) {
    Parts.Window->activateWindow();
  }
  Parts.Input->setFocus();
}

void TReferenceAttacher::ReleaseAttachment() {
  Attached.Release();
}

QString TReferenceAttacher::InputToMarkup(const QTextDocument& input) const {
  if (!Attached.Exists()) {
    // Without an attachment no reference document is passed.
    return RichTextToMarkup(input, DefaultColor(), nullptr);
  }
  QTextDocument reference;
  // Each call loads the attachment into a fresh local document.
  Attached.LoadInto(reference);
  return RichTextToMarkup(input, DefaultColor(), &reference);
}

std::unique_ptr<TTextBlob> TReferenceAttacher::ReferenceBlob() const {
  if (!Attached.Exists()) {
    return nullptr;
  }
  // The colour codes use the same default colour as the mark-up, then travel encoded as chat
  // bytes.
  return std::make_unique<TTextBlob>(EncodeChatBytes(Attached.ColorCodes(DefaultColor())));
}

bool TReferenceAttacher::eventFilter(QObject* watched, QEvent* event) {
  QListWidget& view = *Parts.RefListView;
  if (watched == &view && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    ReleaseAttachment();
    // Returning true consumes Delete so the view does not handle it as well.
    return true;
  }
  if (watched == view.viewport() && event->type() == QEvent::MouseButtonDblClick) {
    AttachActionExecute();
    return true;
  }
  return QObject::eventFilter(watched, event);
}

} // namespace tessra
