#pragma once

#include <QString>

#include <QCoro/QCoroTask>

class QWidget;

namespace orv {

enum class RoomAnswerTone { Red, Amber };

// A question of the meeting room with its own two answers; true only for the yes answer (Escape, the
// no answer or the window going away give false).
QCoro::Task<bool> askInRoom(QWidget *context, QString title, QString text, QString noLabel, QString yesLabel,
                            RoomAnswerTone tone);

} // namespace orv
