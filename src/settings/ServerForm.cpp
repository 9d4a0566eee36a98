/*
 * "Dimension Details" dialog. Fill loads a dimension into the controls and makes them read-only
 * for a built-in one. accept checks the input before it lets the dialog close, and ApplyTo writes
 * the controls back into a dimension. NewDimension ties these steps together: it fills a default
 * dimension, runs the form modally through the prompt, and returns the result only when the form
 * was accepted.
 */
#include "settings/ServerForm.h"

#include <limits>

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "settings/LoginStore.h"

namespace tessra {

TServerForm::TServerForm(QWidget* parent, TPrompt& prompt) : QDialog(parent), Prompt(prompt) {
  setWindowTitle(QStringLiteral("Dimension Details"));
  auto* tabs = new QTabWidget(this);
  auto* page = new QWidget(tabs);
  tabs->addTab(page, QStringLiteral("General"));

  Title = new QLabel(QStringLiteral("Edit Veyra Dimension"), page);
  QFont titleFont = Title->font();
  titleFont.setBold(true);
  Title->setFont(titleFont);
  NameBox = new QLineEdit(page);
  HostBox = new QLineEdit(page);
  PortBox = new QSpinBox(page);
  // The range lets 0 through, so an empty port is refused by accept instead of by the spin box.
  PortBox->setRange(0, std::numeric_limits<int>::max());
  PortBox->setValue(kDefaultDimensionPort);
  DescriptionBox = new QPlainTextEdit(page);
  DescriptionBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab moves to the next field instead of typing a tab character into the description.
  DescriptionBox->setTabChangesFocus(true);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Name:"), NameBox);
  form->addRow(QStringLiteral("Host:"), HostBox);
  form->addRow(QStringLiteral("Port:"), PortBox);
  form->addRow(QStringLiteral("Description:"), DescriptionBox);
  auto* pageLayout = new QVBoxLayout(page);
  pageLayout->addWidget(Title);
  pageLayout->addLayout(form);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  OkBtn = buttons->button(QDialogButtonBox::Ok);
  OkBtn->setText(QStringLiteral("OK"));
  OkBtn->setDefault(true);
  buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
  // The accepted signal goes to the overridden accept, so pressing OK or Enter always passes
  // through validation.
  connect(buttons, &QDialogButtonBox::accepted, this, &TServerForm::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &TServerForm::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  NameBox->setFocus();
}

void TServerForm::Fill(const TDimensionInfo& dimension) {
  NameBox->setText(dimension.Name);
  HostBox->setText(dimension.Host);
  PortBox->setValue(dimension.Port);
  QString description = dimension.Description;
  // The stored CR LF line breaks are shown as plain newlines in the editor.
  description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  DescriptionBox->setPlainText(description);
  // For a built-in dimension every field and OK are disabled and the title changes, so the dialog
  // can only be viewed or cancelled.
  const bool editable = !dimension.BuiltIn;
  NameBox->setEnabled(editable);
  HostBox->setEnabled(editable);
  PortBox->setEnabled(editable);
  DescriptionBox->setEnabled(editable);
  OkBtn->setEnabled(editable);
  Title->setText(editable ? QStringLiteral("Edit Veyra Dimension")
                          : QStringLiteral("Built-In Veyra Dimension"));
}

void TServerForm::ApplyTo(TDimensionInfo& dimension) const {
  dimension.SetName(NameBox->text());
  dimension.SetHost(HostBox->text());
  dimension.SetPort(PortBox->value());
  // Several lines are kept with CR LF between them, as the store expects.
  QString description = DescriptionBox->toPlainText();
  // Existing CR LF pairs are reduced first so they do not become CR CR LF. For example,
  // "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
  description.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  description.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  dimension.SetDescription(description);
}

void TServerForm::accept() {
  // A built-in dimension is only looked at; OK is disabled for it.
  if (!OkBtn->isEnabled()) {
    return;
  }
  // Each refusal shows an information message through the prompt, puts focus on the offending
  // field, and keeps the dialog open.
  auto refuse = [this](QWidget* field, const QString& message) {
    Prompt.Information(this, message);
    field->setFocus();
  };
  // The checks use the trimmed name, so a name of only spaces counts as empty.
  const QString name = NameBox->text().trimmed();
  if (name.isEmpty()) {
    refuse(NameBox, QStringLiteral("You must specify a name for the Dimension."));
    return;
  }
  if (HostBox->text().trimmed().isEmpty()) {
    refuse(HostBox, QStringLiteral("You must specify a host for the Dimension."));
    return;
  }
  // The spin box allows 0, so 0 is the value refused here.
  if (PortBox->value() <= 0) {
    refuse(PortBox, QStringLiteral("You must specify a port for the Dimension."));
    return;
  }
  // The name is the dimension's key in the store: a backslash would split it
  // into nested keys, and two names equal but for case would share one key.
  if (name.contains(QLatin1Char('\\'))) {
    refuse(NameBox, QStringLiteral("The name of a Dimension cannot contain a backslash."));
    return;
  }
  for (const QString& taken : TakenNames) {
    // Both sides are trimmed and compared without case. For example, a taken " Home " refuses
    // "home".
    if (taken.trimmed().compare(name, Qt::CaseInsensitive) == 0) {
      refuse(NameBox, QStringLiteral("There is already a Dimension named '") + taken +
                          QStringLiteral("'.  Please choose another name."));
      return;
    }
  }
  QDialog::accept();
}

std::unique_ptr<TDimensionInfo> TServerForm::NewDimension(QWidget* parent, TPrompt& prompt,
                                                          const QStringList& takenNames) {
  // The form lives on the stack and is gone when this returns. Only the copy made by ApplyTo
  // outlives it.
  TServerForm form(parent, prompt);
  TDimensionInfo fresh(QStringLiteral("New Dimension"), QString(), kDefaultDimensionPort,
                       QString());
  form.Fill(fresh);
  form.SetTakenNames(takenNames);
  // Run through the prompt, so a scripted prompt can play the user in tests.
  if (prompt.ExecDialog(form) != QDialog::Accepted) {
    return nullptr;
  }
  // ApplyTo fills a blank dimension, so only the name, host, port and description come from the
  // form.
  auto dimension = std::make_unique<TDimensionInfo>();
  form.ApplyTo(*dimension);
  dimension->SetBuiltIn(false);
  return dimension;
}

} // namespace tessra
