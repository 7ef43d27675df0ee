#pragma once

#include <QSet>
#include <QString>

namespace qr {

// Which swipe rows are open, by the row keys their owner gives them; the
// owner keeps it across rebuilds so that a rebuilt row opens as it was.
class SwipeRowStates {
public:
    bool isOpen(const QString& key) const { return open_.contains(key); }
    void setOpen(const QString& key, bool open);
    void clear() { open_.clear(); }

private:
    QSet<QString> open_;
};

}  // namespace qr
