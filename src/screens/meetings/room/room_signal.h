#pragma once

#include <QObject>

namespace orv {

// A plain "done" signal to await with a time limit (QTimer's own signals carry a private argument that
// an awaiter must not bind).
class RoomDoneSignal final : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    void finish() { Q_EMIT done(); }
Q_SIGNALS:
    void done();
};

} // namespace orv
