// The attach dialog and the attachment: the label an attached reference puts into the input
// line, the colours it travels with, the ".ref" files with their questions and file dialogs, the
// "Font Color" menu and the editors' popup menus.

#include <functional>
#include <memory>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "pickers/ColorPalette.h"
#include "references/AttachForm.h"
#include "references/Attachment.h"
#include "references/ReferenceColorMenu.h"
#include "references/ReferenceLabel.h"
#include "references/RtfReader.h"
#include "text/ColorCodes.h"
#include "text/ColorValue.h"
#include "text/RichTextTransforms.h"

namespace tessra {
namespace {

// Plain 24-bit RGB values; colours read back are masked with 0xFFFFFF before comparing, which
// drops the alpha.
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kTyping = 0x0000FF;

// Text and colour runs of a document: "text@RRGGBB" for coloured runs, "text" for plain ones.
QStringList Runs(const QTextDocument& document) {
  QStringList runs;
  for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      QString run = it.fragment().text();
      // Only fragments with an explicit foreground are tagged, so text in the default colour shows
      // up bare.
      if (format.hasProperty(QTextFormat::ForegroundBrush)) {
        // name() gives "#ff0000"; mid(1) drops the '#' and toUpper turns it into "FF0000".
        run += QStringLiteral("@") + format.foreground().color().name().mid(1).toUpper();
      }
      runs.append(run);
    }
  }
  return runs;
}

// The positions form a half-open range, so (0, 5) colours "Sword". A merge keeps all other
// character properties of the range.
void Colour(QTextDocument& document, int from, int to, QRgb rgb) {
  QTextCursor cursor(&document);
  cursor.setPosition(from);
  cursor.setPosition(to, QTextCursor::KeepAnchor);
  QTextCharFormat format;
  format.setForeground(QColor::fromRgb(rgb));
  cursor.mergeCharFormat(format);
}

class AttachReferenceTest : public ::testing::Test {
protected:
  AttachReferenceTest() { Input = std::make_unique<QTextEdit>(); }

  // The input line holds `text` in the typing colour, with the selection from..to.
  void SetInput(const QString& text, int from, int to) {
    Input->clear();
    // Setting the text colour before inserting puts the whole text, and the format at the caret,
    // into kTyping, which later checks compare against.
    Input->setTextColor(QColor::fromRgb(kTyping));
    Input->insertPlainText(text);
    QTextCursor cursor = Input->textCursor();
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    Input->setTextCursor(cursor);
  }

  QTextDocument Reference;
  TAttachment Attachment;
  std::unique_ptr<QTextEdit> Input;
};

TEST_F(AttachReferenceTest, TheLabelIsTheFirstLineOrRenameMe) {
  const struct {
    const char* Text;
    const char* Label;
  } cases[] = {
      {"Ashwood Longbow\nQuality Level 42", "Ashwood Longbow"},
      {"Bow\tof\tash", "Bow of ash"},
      {"   \nsecond line", "Rename Me"},
      {"\nsecond line", "Rename Me"},
      {"", "Rename Me"},
  };
  // The label is the first line with tabs turned into spaces; a first line that is empty or only
  // whitespace gives "Rename Me".
  for (const auto& c : cases) {
    Reference.setPlainText(QString::fromUtf8(c.Text));
    EXPECT_EQ(ReferenceLabel(Reference), QString::fromUtf8(c.Label)) << c.Text;
  }
}

TEST_F(AttachReferenceTest, ABlankEditorAttachesNothing) {
  // An empty document and one of only whitespace and newlines both count as blank: nothing is
  // attached and the input is left alone.
  for (const char* blank : {"", "  \t\n\n  "}) {
    Reference.setPlainText(QString::fromUtf8(blank));
    SetInput(QStringLiteral("hello"), 5, 5);
    EXPECT_FALSE(AttachReference(Reference, *Input, Attachment));
    EXPECT_FALSE(Attachment.Exists());
    EXPECT_EQ(Input->toPlainText(), QStringLiteral("hello"));
  }
  // A blank first line is no name: the label asks for one.
  Reference.setPlainText(QStringLiteral(" \t\nsecond line"));
  ASSERT_TRUE(AttachReference(Reference, *Input, Attachment));
  // A space is added before the label because "hello" ends in a letter right at the caret.
  EXPECT_EQ(Input->toPlainText(), QStringLiteral("hello Rename Me"));
}

TEST_F(AttachReferenceTest, TheLabelGoesInWithSpacesWhereTheTextNeedsThem) {
  Reference.setPlainText(QStringLiteral("Sword\nQL 8"));
  const struct {
    const char* Before;
    int From;
    int To;
    const char* After;
  } cases[] = {
      {"", 0, 0, "Sword"},
      {"look", 4, 4, "look Sword"},
      {"look ", 5, 5, "look Sword"},
      {"a", 1, 1, "a Sword"}, // one character before the caret needs its space as well
      {"here", 0, 0, "Sword here"},
      {"look here", 4, 4, "look Sword here"},
      {"look at this now", 8, 12, "look at Sword now"}, // the selection is replaced
      {"look at this", 8, 12, "look at Sword"},
      {"(this)", 1, 5, "( Sword )"},
      {"line one\nline two", 9, 9, "line one\nSword line two"},
  };
  for (const auto& c : cases) {
    SetInput(QString::fromUtf8(c.Before), c.From, c.To);
    // Releasing before each case makes every attach a first one. When an attachment already
    // exists, the input keeps its old label, as the next test shows.
    Attachment.Release();
    ASSERT_TRUE(AttachReference(Reference, *Input, Attachment));
    EXPECT_EQ(Input->toPlainText(), QString::fromUtf8(c.After)) << c.Before;
    // The label alone is in the reference colour; the spaces are in the typing colour.
    const QString all = Input->toPlainText();
    const int at = int(all.indexOf(QStringLiteral("Sword")));
    for (int i = 0; i < all.size(); ++i) {
      // A newline is a block separator rather than a character with its own run, so it is not
      // probed.
      if (all[i] == QLatin1Char('\n')) {
        continue;
      }
      QTextCursor probe(Input->document());
      // A cursor's charFormat is that of the character before it, so position i + 1 reads
      // character i.
      probe.setPosition(i + 1);
      // For "look Sword here", at is 5, so characters 5..9 must be in kReferenceColor and the rest
      // in kTyping.
      const QRgb expected = i >= at && i < at + 5 ? kReferenceColor : kTyping;
      EXPECT_EQ(TextColorOf(probe.charFormat(), Qt::black).rgb() & 0xFFFFFFu, expected)
          << c.Before << " at " << i;
    }
    // The caret is after the label, and typing goes on in the typing colour.
    EXPECT_EQ(Input->textCursor().position(), at + 5) << c.Before;
    EXPECT_FALSE(Input->textCursor().hasSelection());
    // The format at the caret is back to the typing colour, so the reference colour does not carry
    // over into what is typed next.
    EXPECT_EQ(TextColorOf(Input->currentCharFormat(), Qt::black).rgb() & 0xFFFFFFu, kTyping);
  }
}

TEST_F(AttachReferenceTest, AttachingAgainReplacesTheContentButNotTheLabel) {
  Reference.setPlainText(QStringLiteral("First"));
  SetInput(QString(), 0, 0);
  ASSERT_TRUE(AttachReference(Reference, *Input, Attachment));
  int changes = 0;
  // OnChange is hooked after the first attach, so only the later changes are counted.
  Attachment.OnChange = [&](TAttachment&) { ++changes; };
  Reference.setPlainText(QStringLiteral("Second version"));
  // With an attachment already in place, attaching again replaces the stored text, leaves "First"
  // in the input and fires OnChange once.
  ASSERT_TRUE(AttachReference(Reference, *Input, Attachment));
  EXPECT_EQ(Input->toPlainText(), QStringLiteral("First"));
  EXPECT_EQ(changes, 1);
  QTextDocument stored;
  ASSERT_TRUE(Attachment.LoadInto(stored));
  EXPECT_EQ(stored.toPlainText(), QStringLiteral("Second version"));

  // Release also fires OnChange (the count reaches 2). After it, LoadInto fails and ColorCodes is
  // empty.
  Attachment.Release();
  EXPECT_FALSE(Attachment.Exists());
  EXPECT_EQ(changes, 2);
  EXPECT_FALSE(Attachment.LoadInto(stored));
  EXPECT_TRUE(Attachment.ColorCodes(Qt::black).isEmpty());
}

TEST_F(AttachReferenceTest, TheAttachmentKeepsItsColoursAsGameColourCodes) {
  // "Sword" in red, " of ash" plain, " QL 8" in periwinkle, a colour without code (grey) is
  // carried as the colour before it.
  Reference.setPlainText(QStringLiteral("Sword of ash QL 8 grey"));
  Colour(Reference, 0, 5, kRed);
  Colour(Reference, 12, 17, 0x9C9CFF);
  Colour(Reference, 17, 22, 0x808080);
  // Assign stores the document alone, without putting a label into any input.
  Attachment.Assign(Reference);
  EXPECT_EQ(Attachment.ColorCodes(Qt::black),
            QStringLiteral("\x10\x0cSword\x12 of ash\x11 QL 8 grey"));
  // Written and read back as rich text, the runs are the same.
  QTextDocument back;
  ASSERT_TRUE(Attachment.LoadInto(back));
  // Read back as rich text, the grey run keeps its own colour.
  EXPECT_EQ(Runs(back), (QStringList{"Sword@FF0000", " of ash", " QL 8@9C9CFF", " grey@808080"}));
}

// ---------------------------------------------------------------- the dialog

class AttachFormTest : public ::testing::Test {
protected:
  AttachFormTest() {
    // Form keeps a raw pointer for convenience, while Owner holds the only owning pointer.
    Form = new TAttachForm();
    // Closing destroys the window; the test keeps it until its end.
    Form->setAttribute(Qt::WA_DeleteOnClose, false);
    Owner.reset(Form);
    // ExecDialog replaces the modal exec. Every dialog counts in DialogsRun and is answered by the
    // oldest queued script.
    Form->ExecDialog = [this](QDialog& dialog) {
      ++DialogsRun;
      // The result is preset to Rejected, so a script that never calls done(), or a missing
      // script, means the dialog was cancelled.
      dialog.setResult(QDialog::Rejected);
      if (Scripts.empty()) {
        return int(QDialog::Rejected);
      }
      auto script = std::move(Scripts.front());
      Scripts.erase(Scripts.begin());
      script(dialog);
      return dialog.result();
    };
    // Errors are collected here instead of being shown, so the tests can count them and read their
    // text.
    Form->OnError = [this](TAttachForm&, const QString& message) { Errors.append(message); };
  }

  void Type(const QString& text) {
    Form->RefEdit()->setFocus();
    // Text inserted through the edit's cursor marks the document as modified, which is what
    // enables Save.
    Form->RefEdit()->textCursor().insertText(text);
  }

  // Answers the next dialog as a file dialog choosing `path`, recording how it was set up.
  void ChooseFile(const QString& path) {
    Scripts.push_back([this, path](QDialog& dialog) {
      auto& files = dynamic_cast<QFileDialog&>(dialog);
      // Each file dialog is recorded as "title | filters | suffix | save or open", with " |
      // confirm" added unless DontConfirmOverwrite is set.
      FileDialogs.append(files.windowTitle() + QStringLiteral(" | ") +
                         files.nameFilters().join(';') + QStringLiteral(" | ") +
                         files.defaultSuffix() +
                         (files.acceptMode() == QFileDialog::AcceptSave ? " | save" : " | open") +
                         (files.testOption(QFileDialog::DontConfirmOverwrite) ? "" : " | confirm"));
      // The file is selected before done(Accepted), so the form reads the chosen path from the
      // dialog.
      files.selectFile(path);
      dialog.done(QDialog::Accepted);
    });
  }

  void CancelFileDialog() {
    Scripts.push_back([](QDialog& dialog) { dialog.done(QDialog::Rejected); });
  }

  // Answers the next dialog as the save question with the given button.
  void Answer(QMessageBox::StandardButton button) {
    Scripts.push_back([this, button](QDialog& dialog) {
      auto& box = dynamic_cast<QMessageBox&>(dialog);
      Questions.append(box.text());
      // Clicking the named button closes the box with that button's result, which the form then
      // acts on.
      box.button(button)->click();
    });
  }

  // Every file lives in the temporary directory, which goes away with the fixture.
  QString Path(const char* name) const { return Dir.filePath(QString::fromLatin1(name)); }

  QTemporaryDir Dir;
  TAttachForm* Form = nullptr;
  std::unique_ptr<TAttachForm> Owner;
  std::vector<std::function<void(QDialog&)>> Scripts;
  int DialogsRun = 0;
  QStringList FileDialogs;
  QStringList Questions;
  QStringList Errors;
};

TEST_F(AttachFormTest, TheWindowHasItsPagesToolBarAndButtons) {
  EXPECT_EQ(Form->windowTitle(), QStringLiteral("Attach Reference"));
  EXPECT_TRUE(Form->windowFlags() & Qt::WindowStaysOnTopHint);
  QTabWidget& pages = *Form->Pages();
  // ASSERT, because the tab texts below index pages 0 to 2.
  ASSERT_EQ(pages.count(), 3);
  EXPECT_EQ(pages.tabText(0), QStringLiteral("Reference Text"));
  EXPECT_EQ(pages.tabText(1), QStringLiteral("Example Item"));
  EXPECT_EQ(pages.tabText(2), QStringLiteral("Example Character"));
  EXPECT_FALSE(Form->RefEdit()->isReadOnly());
  for (QTextEdit* example : {Form->ExampleItemEdit(), Form->ExampleCharacterEdit()}) {
    EXPECT_TRUE(example->isReadOnly());
    EXPECT_TRUE(HasReferenceText(*example->document()));
    // Every colour of the samples is a game colour, so copied text keeps it when sent.
    for (const QString& run : Runs(*example->document())) {
      if (run.contains('@')) {
        // The hex after '@' is turned back into a QColor, and FindTextColorCode must know a code
        // for it.
        EXPECT_FALSE(FindTextColorCode(QColor(QLatin1Char('#') + run.section('@', -1))).isEmpty())
            << run.toStdString();
      }
    }
  }
  EXPECT_EQ(Form->NewAction()->text(), QStringLiteral("New Reference..."));
  EXPECT_EQ(Form->SaveAction()->text(), QStringLiteral("Save Reference..."));
  EXPECT_EQ(Form->OpenAction()->text(), QStringLiteral("Open Reference..."));

  // The colours are for the reference page only.
  pages.setCurrentIndex(1);
  EXPECT_FALSE(Form->FontColorMenu()->menuAction()->isEnabled());
  pages.setCurrentIndex(0);
  EXPECT_TRUE(Form->FontColorMenu()->menuAction()->isEnabled());
}

TEST_F(AttachFormTest, OkHandsOverOnlyAReferenceThatIsNotBlankAndClosesEitherWay) {
  int attached = 0;
  QString text;
  Form->OnAttach = [&](TAttachForm&, const QTextDocument& reference) {
    ++attached;
    text = reference.toPlainText();
  };
  Form->show();
  // Text of only whitespace: OK still hides the form, but OnAttach is not called.
  Type(QStringLiteral("  \n "));
  Form->OkButton()->click();
  EXPECT_EQ(attached, 0);
  EXPECT_FALSE(Form->isVisible());

  Form->show();
  Type(QStringLiteral("Sword"));
  Form->OkButton()->click();
  EXPECT_EQ(attached, 1);
  // The text is handed over untrimmed, with the whitespace typed earlier still in front.
  EXPECT_EQ(text, QStringLiteral("  \n Sword"));
  EXPECT_FALSE(Form->isVisible());

  Form->show();
  Form->CancelButton()->click();
  EXPECT_EQ(attached, 1);
  EXPECT_FALSE(Form->isVisible());
}

TEST_F(AttachFormTest, SaveIsOfferedOnlyForChangedTextAndAsksForAFileTheFirstTime) {
  EXPECT_FALSE(Form->SaveAction()->isEnabled());
  Type(QStringLiteral("Sword"));
  Colour(*Form->RefEdit()->document(), 0, 5, kRed);
  EXPECT_TRUE(Form->SaveAction()->isEnabled());

  ChooseFile(Path("sword")); // the dialog adds the extension
  Form->SaveAction()->trigger();
  EXPECT_EQ(FileDialogs,
            QStringList{"Save Tessra Reference as: | Tessra References (*.ref) | ref | save | "
                        "confirm"});
  EXPECT_EQ(Form->FileName(), Path("sword.ref"));
  // Saving clears the changed state, so Save stays disabled until the next edit.
  EXPECT_FALSE(Form->SaveAction()->isEnabled());
  QFile file(Path("sword.ref"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  QTextDocument saved;
  // Reading the file back with TRtfReader shows that the red run survived saving.
  TRtfReader::Read(file.readAll(), saved);
  file.close();
  EXPECT_EQ(Runs(saved), QStringList{"Sword@FF0000"});

  // Later saves write to the same file without asking.
  Type(QStringLiteral(" of ash"));
  Form->SaveAction()->trigger();
  // DialogsRun is still 1: once FileName is set, Save writes to it without asking.
  EXPECT_EQ(DialogsRun, 1);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  TRtfReader::Read(file.readAll(), saved);
  EXPECT_EQ(saved.toPlainText(), QStringLiteral("Sword of ash"));
}

TEST_F(AttachFormTest, OpenReadsTheChosenFileAndAFileErrorIsReported) {
  Type(QStringLiteral("Sword"));
  ChooseFile(Path("sword.ref"));
  // SaveReference is called directly and returns whether it wrote the file; ChooseFile above
  // answers its file dialog.
  ASSERT_TRUE(Form->SaveReference());

  // The text is unchanged since it was saved, so New asks nothing and clears both the text and the
  // file name.
  Form->NewAction()->trigger();
  EXPECT_TRUE(Form->RefEdit()->toPlainText().isEmpty());
  EXPECT_TRUE(Form->FileName().isEmpty());

  ChooseFile(Path("sword.ref"));
  Form->OpenAction()->trigger();
  EXPECT_EQ(FileDialogs.last(),
            QStringLiteral("Select Tessra Reference: | Tessra References (*.ref) | ref | open | "
                           "confirm"));
  EXPECT_EQ(Form->RefEdit()->toPlainText(), QStringLiteral("Sword"));
  EXPECT_EQ(Form->FileName(), Path("sword.ref"));
  // An opened file counts as unchanged text.
  EXPECT_FALSE(Form->Changed());

  // A file that is not RTF: the error is reported and the text stays as it was.
  QFile bad(Path("bad.ref"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("just some text");
  bad.close();
  ChooseFile(Path("bad.ref"));
  Form->OpenAction()->trigger();
  ASSERT_EQ(Errors.size(), 1);
  EXPECT_TRUE(Errors[0].contains(QStringLiteral("Not an RTF document"))) << Errors[0].toStdString();
  EXPECT_EQ(Form->RefEdit()->toPlainText(), QStringLiteral("Sword"));
  EXPECT_EQ(Form->FileName(), Path("sword.ref"));

  // A file that cannot be written: reported, and the text stays unsaved.
  Form->NewAction()->trigger();
  Type(QStringLiteral("Bow"));
  // The folder does not exist inside the temporary directory, so creating the file fails.
  ChooseFile(Path("no/such/folder/bow.ref"));
  Form->SaveAction()->trigger();
  ASSERT_EQ(Errors.size(), 2);
  EXPECT_TRUE(Errors[1].startsWith(QStringLiteral("Cannot create file")))
      << Errors[1].toStdString();
  // The file name is taken only when saving succeeds, so the next Save asks for a file again.
  EXPECT_TRUE(Form->FileName().isEmpty());
  EXPECT_TRUE(Form->Changed());
}

TEST_F(AttachFormTest, UnsavedChangesAreOfferedForSavingBeforeNewAndOpen) {
  // Answer, then whether the text was saved, and whether New went on.
  const struct {
    QMessageBox::StandardButton Button;
    bool CancelSaveDialog;
    bool Saved;
    bool Cleared;
  } cases[] = {
      {QMessageBox::Yes, false, true, true},
      {QMessageBox::Yes, true, false, false}, // the save dialog was cancelled: New is off
      {QMessageBox::No, false, false, true},
      {QMessageBox::Cancel, false, false, false},
  };
  int n = 0;
  for (const auto& c : cases) {
    // Each round resets the text and the modified flag, so exactly one question is asked per
    // round. The answers are queued in the order the dialogs come: the question first, then the
    // file dialog.
    Form->RefEdit()->clear();
    Form->RefEdit()->document()->setModified(false);
    Type(QStringLiteral("Sword"));
    Questions.clear();
    const QString path = Dir.filePath(QStringLiteral("case%1.ref").arg(++n));
    Answer(c.Button);
    if (c.CancelSaveDialog) {
      CancelFileDialog();
    } else if (c.Button == QMessageBox::Yes) {
      ChooseFile(path);
    }
    Form->NewAction()->trigger();
    EXPECT_EQ(Questions, QStringList{"Save changes to current reference?"}) << n;
    EXPECT_EQ(QFile::exists(path), c.Saved) << n;
    EXPECT_EQ(Form->RefEdit()->toPlainText().isEmpty(), c.Cleared) << n;
    // Empty Scripts proves that every queued answer was used, so the file dialog appeared exactly
    // when expected.
    EXPECT_TRUE(Scripts.empty()) << n;
  }

  // Text from a file is named by the file; Open asks the same way, and unchanged text is not
  // asked about at all.
  Form->RefEdit()->clear();
  Type(QStringLiteral("Bow"));
  ChooseFile(Path("bow.ref"));
  ASSERT_TRUE(Form->SaveReference());
  Type(QStringLiteral(" of ash"));
  Questions.clear();
  Answer(QMessageBox::Cancel);
  Form->OpenAction()->trigger();
  // Once the text has a file, the question names it with native separators.
  EXPECT_EQ(Questions,
            QStringList{"Save changes to " + QDir::toNativeSeparators(Path("bow.ref")) + "?"});
  EXPECT_EQ(Form->RefEdit()->toPlainText(), QStringLiteral("Bow of ash"));

  // No discards the changes, so the second New finds an empty, unchanged editor and opens no
  // dialog.
  Answer(QMessageBox::No);
  Form->NewAction()->trigger();
  const int before = DialogsRun;
  Form->NewAction()->trigger();
  EXPECT_EQ(DialogsRun, before);
}

TEST_F(AttachFormTest, TheAttachedReferenceIsLoadedAsUnchangedText) {
  QTextDocument reference;
  reference.setPlainText(QStringLiteral("Sword"));
  Colour(reference, 0, 5, kRed);
  TAttachment attachment;
  attachment.Assign(reference);
  // LoadAttachment fills the editor from the attachment's rich text and leaves it unmodified, so
  // Save stays disabled.
  Form->LoadAttachment(attachment);
  EXPECT_EQ(Runs(*Form->RefEdit()->document()), QStringList{"Sword@FF0000"});
  EXPECT_FALSE(Form->Changed());
  EXPECT_FALSE(Form->SaveAction()->isEnabled());
}

TEST_F(AttachFormTest, FontColorOffersDefaultAndTheFirst25NamedColoursAndFollowsTheCaret) {
  TReferenceColorMenu& menu = *Form->FontColorMenu();
  EXPECT_EQ(menu.title(), QStringLiteral("Font Color"));
  EXPECT_EQ(menu.DefaultAction()->text(), QStringLiteral("Default"));
  TColorPalette& palette = *menu.Palette();
  ASSERT_EQ(palette.Count(), 25);
  for (int i = 0; i < 25; ++i) {
    // The palette must match the first 25 entries of VeyraColorNames in order, compared without
    // alpha.
    EXPECT_EQ(palette.ColorAt(i).rgb() & 0xFFFFFFu, VeyraColorNames()[size_t(i)].Rgb) << i;
  }
  EXPECT_TRUE(menu.DefaultChecked());

  // A colour for what is typed next.
  QTextEdit& edit = *Form->RefEdit();
  // With no selection, the chosen colour applies to what is typed next.
  menu.ChooseColor(palette.ColorAt(24)); // Red
  edit.insertPlainText(QStringLiteral("Sword"));
  EXPECT_EQ(menu.Selection(), 24);
  EXPECT_FALSE(menu.DefaultChecked());
  menu.ChooseDefault();
  edit.insertPlainText(QStringLiteral(" of ash"));
  EXPECT_EQ(Runs(*edit.document()), (QStringList{"Sword@FF0000", " of ash"}));
  EXPECT_TRUE(menu.DefaultChecked());

  // A colour for the selection; Default takes it away again.
  QTextCursor cursor = edit.textCursor();
  cursor.setPosition(6);
  cursor.setPosition(8, QTextCursor::KeepAnchor);
  edit.setTextCursor(cursor);
  menu.ChooseColor(palette.ColorAt(16)); // Cyan
  // Positions 6..8 hold "of" in "Sword of ash".
  EXPECT_EQ(Runs(*edit.document()), (QStringList{"Sword@FF0000", " ", "of@00FFFF", " ash"}));
  cursor.setPosition(2);
  cursor.setPosition(7, QTextCursor::KeepAnchor);
  edit.setTextCursor(cursor);
  // The range 2..7 covers "ord o". Default removes the foreground entirely, so those letters lose
  // their tag and the red and cyan runs are split.
  menu.ChooseDefault();
  EXPECT_EQ(Runs(*edit.document()), (QStringList{"Sw@FF0000", "ord o", "f@00FFFF", " ash"}));

  // The menu follows the caret.
  cursor.setPosition(1);
  edit.setTextCursor(cursor);
  // At position 1 the caret reads 'S' (red, cell 24); at 8 it reads 'f' (cyan, cell 16); at 10 it
  // reads plain 's', so the menu shows no cell and Default.
  EXPECT_EQ(menu.Selection(), 24);
  cursor.setPosition(8);
  edit.setTextCursor(cursor);
  EXPECT_EQ(menu.Selection(), 16);
  cursor.setPosition(10);
  edit.setTextCursor(cursor);
  EXPECT_EQ(menu.Selection(), -1);
  EXPECT_TRUE(menu.DefaultChecked());
}

TEST_F(AttachFormTest, TheEditorsPopupMenuOffersEditingAndTheExamplesOnlyCopying) {
  // Collects the action texts, skipping separators and appending "-" to disabled ones.
  const auto texts = [](QMenu& menu) {
    QStringList list;
    for (QAction* action : menu.actions()) {
      if (!action->isSeparator()) {
        list.append(action->text() + (action->isEnabled() ? "" : "-"));
      }
    }
    return list;
  };
  Type(QStringLiteral("Sword"));
  Form->RefEdit()->selectAll();
  auto menu = Form->EditMenu(*Form->RefEdit());
  // Redo is disabled because nothing was undone; Paste depends on what the clipboard holds.
  EXPECT_EQ(texts(*menu), (QStringList{"Undo", "Redo-", "Cut", "Copy",
                                       "Paste" + QString(Form->RefEdit()->canPaste() ? "" : "-"),
                                       "Delete", "Select All"}));
  // Delete takes the selection away.
  menu->actions()[6]->trigger();
  EXPECT_TRUE(Form->RefEdit()->toPlainText().isEmpty());

  auto example = Form->EditMenu(*Form->ExampleItemEdit());
  // The example editor is read-only and nothing in it is selected, so Copy is disabled and only
  // Select All is available.
  EXPECT_EQ(texts(*example), (QStringList{"Copy-", "Select All"}));
}

} // namespace
} // namespace tessra
