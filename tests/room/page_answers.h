#pragma once

#include <QHash>
#include <QObject>
#include <QString>

#include <utility>

namespace orv::test {

// Takes the answers of a web room page's test calls off the room's bridge, by call id.
class PageAnswers final : public QObject
{
    Q_OBJECT
public:
    QHash<int, std::pair<bool, QString>> answers;
public Q_SLOTS:
    void take(int id, bool ok, const QString &error, const QString &resultJson)
    {
        answers.insert(id, {ok, ok ? resultJson : error});
    }
};

} // namespace orv::test
