/*
 * Keeps saved logins, each holding a password and a last character for one account, with account
 * names matched without regard to letter case by comparing their toUpper forms.
 */
#include "settings/LoginArray.h"

#include "engine/ListIndexError.h"

namespace tessra {

namespace {

bool SameAccount(const QString& a, const QString& b) {
  return a.toUpper() == b.toUpper();
}

} // namespace

// Updates the first matching entry only, or appends a new entry with an empty last character.
void TLoginArray::SetLoginPassword(const QString& account, const TBytes& password) {
  for (TLoginInfo& item : Items) {
    if (SameAccount(item.Account, account)) {
      item.Password = password;
      return;
    }
  }
  Items.push_back(TLoginInfo{account, password, QString()});
}

TBytes TLoginArray::GetLoginPassword(const QString& account) const {
  // Searches from the end, so when an account appears twice the last matching entry answers; an
  // unknown account gives empty bytes.
  for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
    if (SameAccount(it->Account, account)) {
      return it->Password;
    }
  }
  return TBytes();
}

QString TLoginArray::GetLastCharacter(const QString& account) const {
  for (auto it = Items.rbegin(); it != Items.rend(); ++it) {
    if (SameAccount(it->Account, account)) {
      return it->LastChar;
    }
  }
  return QString();
}

void TLoginArray::SetLastCharacter(const QString& account, const QString& charName) {
  // Sets every matching entry and never adds one, so an account with no saved entry keeps no last
  // character.
  for (TLoginInfo& item : Items) {
    if (SameAccount(item.Account, account)) {
      item.LastChar = charName;
    }
  }
}

const TLoginInfo& TLoginArray::Get(int index) const {
  CheckListIndex(index, Count());
  return Items[static_cast<size_t>(index)];
}

QStringList TLoginArray::Accounts() const {
  QStringList accounts;
  for (const TLoginInfo& item : Items) {
    accounts.append(item.Account);
  }
  return accounts;
}

} // namespace tessra
