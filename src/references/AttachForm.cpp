/*
 * Builds and runs the reference window: an editable reference page, two read-only example pages,
 * file commands and a colour menu bound to the editor. The editor document's modified flag drives
 * both Save's enabled state and the save-before-discard question, and MarkUnchanged resets the two
 * together. New and Open first pass through ConfirmDiscard, which can itself save. File errors
 * travel as exceptions from LoadFromFile and SaveToFile up to the commands, which hand the message
 * to ReportError. Each modal question and file dialog runs through ExecDialog.
 */
#include "references/AttachForm.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSaveFile>
#include <QStyle>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/ChatException.h"
#include "references/Attachment.h"
#include "references/ExampleReferences.h"
#include "references/ReferenceColorMenu.h"
#include "references/ReferenceLabel.h"
#include "references/RtfReader.h"
#include "references/RtfWriter.h"

namespace tessra {

namespace {

// The pages look like the game's info window: game colours on black, plain text in white (the
// colour a reader sees for text without a colour of its own).
void StyleAsInfoWindow(QTextEdit& edit) {
  QPalette pal = edit.palette();
  pal.setColor(QPalette::Base, Qt::black);
  pal.setColor(QPalette::Text, Qt::white);
  edit.setPalette(pal);
  // Right-clicks are delivered through customContextMenuRequested, which Connect routes to
  // ShowEditMenu. Tab is typed into the text instead of moving focus.
  edit.setContextMenuPolicy(Qt::CustomContextMenu);
  edit.setTabChangesFocus(false);
}

QTextEdit* MakeExamplePage(QWidget* parent, const char* objectName, void (*fill)(QTextDocument&)) {
  auto* page = new QTextEdit(parent);
  page->setObjectName(QString::fromLatin1(objectName));
  StyleAsInfoWindow(*page);
  fill(*page->document());
  page->setReadOnly(true);
  return page;
}

} // namespace

TAttachForm::TAttachForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AttachForm"));
  setWindowTitle(QStringLiteral("Attach Reference"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  setWindowFlag(Qt::WindowContextHelpButtonHint, false);
  // Closing destroys the form together with its children, including the colour menu it parents.
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  resize(560, 380);
  ExecDialog = [](QDialog& dialog) { return dialog.exec(); };

  // The order matters. BuildToolBar creates ColorMenu, which BuildPages binds to Editor. Connect
  // uses the actions, Editor and PageControl, so it must run last; reordering would dereference
  // null pointers.
  BuildToolBar();
  BuildPages();
  QDialogButtonBox* buttons = BuildButtons();
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 0, 6, 6);
  layout->setSpacing(4);
  layout->addWidget(Bar);
  layout->addWidget(PageControl, 1);
  layout->addWidget(buttons);
  Connect(*buttons);
  Editor->setFocus();
}

void TAttachForm::BuildToolBar() {
  Bar = new QToolBar(this);
  Bar->setObjectName(QStringLiteral("AttachToolBar"));
  Bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  Bar->setIconSize(QSize(16, 16));
  QStyle& s = *style();
  NewItem = Bar->addAction(s.standardIcon(QStyle::SP_FileIcon), QStringLiteral("New Reference..."));
  NewItem->setObjectName(QStringLiteral("NewAction"));
  NewItem->setShortcut(QKeySequence::New);
  SaveItem = Bar->addAction(s.standardIcon(QStyle::SP_DialogSaveButton),
                            QStringLiteral("Save Reference..."));
  SaveItem->setObjectName(QStringLiteral("SaveAction"));
  SaveItem->setShortcut(QKeySequence::Save);
  // Save starts disabled. Connect ties it to the document's modificationChanged signal, so it is
  // enabled only while there are unsaved edits.
  SaveItem->setEnabled(false);
  OpenItem = Bar->addAction(s.standardIcon(QStyle::SP_DialogOpenButton),
                            QStringLiteral("Open Reference..."));
  OpenItem->setObjectName(QStringLiteral("OpenAction"));
  OpenItem->setShortcut(QKeySequence::Open);
  for (QAction* action : {NewItem, SaveItem, OpenItem}) {
    // The New, Save and Open keys work anywhere in this window, not only when the tool bar has
    // focus; each tooltip repeats the action's text.
    action->setShortcutContext(Qt::WindowShortcut);
    action->setToolTip(action->text());
  }
  Bar->addSeparator();
  ColorMenu = new TReferenceColorMenu(this);
  ColorButton = new QToolButton(Bar);
  ColorButton->setObjectName(QStringLiteral("FontColorButton"));
  // InstantPopup opens the colour menu on any click instead of triggering an action. The button's
  // picture and text come from the menu's own action.
  ColorButton->setPopupMode(QToolButton::InstantPopup);
  ColorButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  ColorButton->setDefaultAction(ColorMenu->menuAction());
  Bar->addWidget(ColorButton);
}

void TAttachForm::BuildPages() {
  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  Editor = new QTextEdit(PageControl);
  Editor->setObjectName(QStringLiteral("RefEdit"));
  // Pasted formatting, colours included, stays in the reference.
  Editor->setAcceptRichText(true);
  StyleAsInfoWindow(*Editor);
  ItemPage = MakeExamplePage(PageControl, "ExampleItemEdit", &FillExampleItem);
  CharacterPage = MakeExamplePage(PageControl, "ExampleCharacterEdit", &FillExampleCharacter);
  PageControl->addTab(Editor, QStringLiteral("Reference Text"));
  PageControl->addTab(ItemPage, QStringLiteral("Example Item"));
  PageControl->addTab(CharacterPage, QStringLiteral("Example Character"));
  // Only the reference editor is bound to the colour menu; the example pages keep the colours they
  // were filled with.
  ColorMenu->SetEditor(Editor);
}

QDialogButtonBox* TAttachForm::BuildButtons() {
  auto* buttons = new QDialogButtonBox(this);
  OkBtn = buttons->addButton(QDialogButtonBox::Ok);
  CancelBtn = buttons->addButton(QDialogButtonBox::Cancel);
  // Enter in the editor breaks the line; only a click (or Alt+key) presses OK.
  OkBtn->setAutoDefault(false);
  CancelBtn->setAutoDefault(false);
  return buttons;
}

void TAttachForm::Connect(QDialogButtonBox& buttons) {
  connect(&buttons, &QDialogButtonBox::accepted, this, &TAttachForm::accept);
  connect(&buttons, &QDialogButtonBox::rejected, this, &TAttachForm::reject);
  connect(NewItem, &QAction::triggered, this, [this] { NewReference(); });
  connect(SaveItem, &QAction::triggered, this, [this] { SaveReference(); });
  connect(OpenItem, &QAction::triggered, this, [this] { OpenReference(); });
  // modificationChanged fires when the modified flag flips. Save therefore turns on with the first
  // edit and off again when undo returns to the saved state or MarkUnchanged clears the flag.
  connect(Editor->document(), &QTextDocument::modificationChanged, SaveItem, &QAction::setEnabled);
  // The colours apply to the reference only.
  connect(PageControl, &QTabWidget::currentChanged, this,
          [this](int index) { ColorMenu->menuAction()->setEnabled(index == 0); });
  // Each page gets its own lambda capturing it, so the popup menu is built for the page that was
  // right-clicked.
  for (QTextEdit* edit : {Editor, ItemPage, CharacterPage}) {
    connect(edit, &QTextEdit::customContextMenuRequested, this,
            [this, edit](const QPoint& at) { ShowEditMenu(*edit, at); });
  }
}

TAttachForm::~TAttachForm() = default;

bool TAttachForm::Changed() const {
  return Editor->document()->isModified();
}

void TAttachForm::MarkUnchanged() {
  // Clearing the flag emits modificationChanged only when the flag was set. The explicit call
  // below keeps Save disabled even when the flag was already clear.
  Editor->document()->setModified(false);
  SaveItem->setEnabled(false);
}

void TAttachForm::LoadAttachment(const TAttachment& attachment) {
  // On failure nothing below runs: the caret is not moved and the modified flag is not reset.
  if (!attachment.LoadInto(*Editor->document())) {
    return;
  }
  // The attachment itself keeps the text, so nothing is lost by leaving it unsaved.
  QTextCursor cursor = Editor->textCursor();
  // The caret goes to the end so that typing continues the loaded reference.
  cursor.movePosition(QTextCursor::End);
  Editor->setTextCursor(cursor);
  MarkUnchanged();
}

void TAttachForm::accept() {
  // OnAttach runs only when HasReferenceText approves the document; either way the dialog is
  // accepted.
  if (OnAttach && HasReferenceText(*Editor->document())) {
    OnAttach(*this, *Editor->document());
  }
  QDialog::accept();
}

// ----------------------------------------------------------------- commands

bool TAttachForm::ConfirmDiscard() {
  if (!Changed()) {
    return true;
  }
  // The question names the file with native separators, or speaks of the current reference when
  // there is no file yet.
  const QString text = CurrentFile.isEmpty()
                           ? QStringLiteral("Save changes to current reference?")
                           : QStringLiteral("Save changes to ") +
                                 QDir::toNativeSeparators(CurrentFile) + QLatin1Char('?');
  QMessageBox box(QMessageBox::Question, windowTitle(), text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, this);
  box.setObjectName(QStringLiteral("SaveChangesQuestion"));
  box.setDefaultButton(QMessageBox::Yes);
  // The return value is ignored, and the answer is read from the clicked button instead. With no
  // button clicked, standardButton gives NoButton, which falls to the default case.
  ExecDialog(box);
  switch (box.standardButton(box.clickedButton())) {
  case QMessageBox::Yes:
    // Yes continues only when the save succeeds, so a cancelled file dialog or a write error keeps
    // the current text.
    return SaveReference();
  case QMessageBox::No:
    return true;
  default:
    // Cancel, Escape or the window closed.
    return false;
  }
}

void TAttachForm::NewReference() {
  if (!ConfirmDiscard()) {
    return;
  }
  Editor->clear();
  // Resetting the typing format keeps formatting such as a colour from carrying into the new
  // reference.
  Editor->setCurrentCharFormat(QTextCharFormat());
  CurrentFile.clear();
  MarkUnchanged();
  // The colour menu re-reads the caret so its marks match the now empty text.
  ColorMenu->FollowEditor();
}

bool TAttachForm::SaveReference() {
  // A known file is overwritten without asking. Only a new reference asks for a name, and
  // cancelling that dialog returns false.
  QString fileName = CurrentFile;
  if (fileName.isEmpty()) {
    fileName = AskFileName(true);
    if (fileName.isEmpty()) {
      return false;
    }
  }
  try {
    SaveToFile(fileName);
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
    return false;
  }
  return true;
}

void TAttachForm::OpenReference() {
  if (!ConfirmDiscard()) {
    return;
  }
  // ConfirmDiscard runs before the file dialog, so a save can happen even if the open is then
  // cancelled.
  const QString fileName = AskFileName(false);
  if (fileName.isEmpty()) {
    return;
  }
  try {
    // A failed read leaves CurrentFile and the modified flag as they were, because LoadFromFile
    // sets them only after the reader succeeds.
    LoadFromFile(fileName);
  } catch (const std::exception& e) {
    ReportError(QString::fromUtf8(e.what()));
  }
}

QString TAttachForm::AskFileName(bool save) {
  // The dialog starts in the current file's folder. With no file, the empty directory leaves the
  // starting place to the dialog.
  const QString startIn = CurrentFile.isEmpty() ? QString() : QFileInfo(CurrentFile).absolutePath();
  QFileDialog dialog(this, QString::fromLatin1(save ? kSaveTitle : kOpenTitle), startIn,
                     QString::fromLatin1(kFileFilter));
  dialog.setObjectName(save ? QStringLiteral("SaveDialog") : QStringLiteral("OpenDialog"));
  // The suffix is added to a typed name that has none, so "notes" becomes "notes.ref".
  dialog.setDefaultSuffix(QString::fromLatin1(kDefaultSuffix));
  if (save) {
    // Asking before an existing file is replaced is the dialog's default.
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
  }
  // A rejected dialog, or one with no selection, yields an empty name, which each caller treats as
  // a cancel.
  if (ExecDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
    return QString();
  }
  return dialog.selectedFiles().constFirst();
}

void TAttachForm::ReportError(const QString& message) {
  if (OnError) {
    OnError(*this, message);
  } else {
    // With no handler, the message goes only to the Qt warning log; no box is shown.
    qWarning("%s", qPrintable(message));
  }
}

// -------------------------------------------------------------------- files

void TAttachForm::LoadFromFile(const QString& fileName) {
  QFile file(fileName);
  // Open failures and reader failures both become TChatException naming the file, so callers
  // report a single message.
  if (!file.open(QIODevice::ReadOnly)) {
    throw TChatException(QStringLiteral("Cannot open file \"%1\". %2")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
  }
  const QByteArray data = file.readAll();
  try {
    // The reader fails before it touches the document, so a bad file leaves the text alone.
    TRtfReader::Read(data, *Editor->document());
  } catch (const std::exception& e) {
    throw TChatException(QStringLiteral("Cannot read \"%1\": %2")
                             .arg(QDir::toNativeSeparators(fileName), QString::fromUtf8(e.what())));
  }
  // This point is reached only after a successful read. The caret moves to the start, the file
  // becomes current, and the loaded text counts as saved.
  Editor->moveCursor(QTextCursor::Start);
  CurrentFile = fileName;
  MarkUnchanged();
  ColorMenu->FollowEditor();
}

void TAttachForm::SaveToFile(const QString& fileName) {
  // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed save
  // leaves any existing file untouched.
  QSaveFile file(fileName);
  // The message carries the save file's errorString, so it gives the reason for whichever step
  // failed.
  const auto fail = [&] {
    throw TChatException(QStringLiteral("Cannot create file \"%1\". %2")
                             .arg(QDir::toNativeSeparators(fileName), file.errorString()));
  };
  if (!file.open(QIODevice::WriteOnly)) {
    fail();
  }
  const QByteArray data = TRtfWriter::Write(*Editor->document());
  // A short write or a failed commit counts as failure. CurrentFile and the modified flag change
  // only after success.
  if (file.write(data) != data.size() || !file.commit()) {
    fail();
  }
  CurrentFile = fileName;
  MarkUnchanged();
}

// --------------------------------------------------------------- edit menu

std::unique_ptr<QMenu> TAttachForm::EditMenu(QTextEdit& editor) {
  // The menu has the form as its Qt parent but is owned by the unique_ptr; deleting it also
  // removes it from the form's children.
  auto menu = std::make_unique<QMenu>(this);
  // The selection is read once, when the menu is built, so the enabled states reflect the moment
  // of the right-click.
  const bool selection = editor.textCursor().hasSelection();
  const auto add = [&](const QString& text, bool enabled, auto slot) {
    QAction* action = menu->addAction(text);
    action->setEnabled(enabled);
    connect(action, &QAction::triggered, &editor, slot);
    return action;
  };
  // Read-only pages, such as the examples, get only Copy and Select All.
  if (!editor.isReadOnly()) {
    add(QStringLiteral("Undo"), editor.document()->isUndoAvailable(), &QTextEdit::undo);
    add(QStringLiteral("Redo"), editor.document()->isRedoAvailable(), &QTextEdit::redo);
    menu->addSeparator();
    add(QStringLiteral("Cut"), selection, &QTextEdit::cut);
  }
  add(QStringLiteral("Copy"), selection, &QTextEdit::copy);
  if (!editor.isReadOnly()) {
    add(QStringLiteral("Paste"), editor.canPaste(), &QTextEdit::paste);
    // Delete works through a copy of the editor's cursor, whose removeSelectedText acts on the
    // shared document.
    QAction* remove = menu->addAction(QStringLiteral("Delete"));
    remove->setEnabled(selection);
    connect(remove, &QAction::triggered, &editor,
            [&editor] { editor.textCursor().removeSelectedText(); });
  }
  menu->addSeparator();
  // Select All is disabled for an empty document.
  add(QStringLiteral("Select All"), !editor.document()->isEmpty(), &QTextEdit::selectAll);
  return menu;
}

void TAttachForm::ShowEditMenu(QTextEdit& editor, const QPoint& at) {
  const std::unique_ptr<QMenu> menu = EditMenu(editor);
  // The request position is in viewport coordinates, hence the viewport mapping. exec blocks until
  // the menu closes, and then the unique_ptr deletes the menu.
  menu->exec(editor.viewport()->mapToGlobal(at));
}

} // namespace tessra
