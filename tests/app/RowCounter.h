#pragma once

#include <QAbstractItemModel>
#include <QObject>
#include <QPersistentModelIndex>
#include <QTreeWidget>

namespace tessra::test {

// Counts the rows a tree's model takes in and gives up under one node: the work a branch does.
// Re-sorting a branch takes all of its rows out and puts them back in.
class TRowCounter {
public:
  TRowCounter(QTreeWidget& tree, QTreeWidgetItem* node) : Node(tree.indexFromItem(node)) {
    QAbstractItemModel* model = tree.model();
    Inserted = QObject::connect(model, &QAbstractItemModel::rowsInserted,
                                [this](const QModelIndex& parent, int first, int last) {
                                  if (parent == Node) {
                                    RowsIn += last - first + 1;
                                  }
                                });
    Removed = QObject::connect(model, &QAbstractItemModel::rowsRemoved,
                               [this](const QModelIndex& parent, int first, int last) {
                                 if (parent == Node) {
                                   RowsOut += last - first + 1;
                                 }
                               });
  }
  ~TRowCounter() {
    QObject::disconnect(Inserted);
    QObject::disconnect(Removed);
  }
  TRowCounter(const TRowCounter&) = delete;
  TRowCounter& operator=(const TRowCounter&) = delete;

  long long RowsIn = 0;
  long long RowsOut = 0;

private:
  QPersistentModelIndex Node;
  QMetaObject::Connection Inserted;
  QMetaObject::Connection Removed;
};

} // namespace tessra::test
