#pragma once

#include "api/models/expenses.h"
#include "widgets/async_view.h"
#include "screens/write_dialog.h"

#include <QPointer>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

class QCheckBox;
class QLineEdit;

namespace orv {

class Btn;
class InfoBanner;
struct Services;

// The editor of one category (or a new one): name, direction for a new one, group, comment rule.
// A refused save stays open with the server's message; only an accepted save closes it, and nothing
// closes it while the save runs.
class CategoryEditor final : public WriteDialog
{
    Q_OBJECT

public:
    CategoryEditor(QWidget *context, Services &services, std::optional<Category> category);

    QLineEdit *nameField() const { return m_name; }
    QString error() const { return m_error; }
    void setGroup(const QString &group) { m_group = group; }
    void setDirection(Direction d) { m_direction = d; }
    void setRequiresComment(bool on);
    void save();

private:
    QCoro::Task<> runSave(QString name);
    void showError(const QString &text);

    Services &m_services;
    std::optional<Category> m_category;
    Direction m_direction = Direction::Outflow;
    QString m_group = QStringLiteral("other");
    bool m_requiresComment = false;
    QString m_error;
    QLineEdit *m_name;
    QCheckBox *m_comment;
    InfoBanner *m_banner;
    Btn *m_save;
};

// The firm's money categories, archived ones included: add, edit, archive and restore.
class CategoriesSection final : public QWidget
{
    Q_OBJECT

public:
    explicit CategoriesSection(Services &services, QWidget *parent = nullptr);

    AsyncView<std::vector<Category>> *view() const { return m_view; }
    QCoro::Task<> edit(std::optional<Category> category);
    QCoro::Task<> toggle(Category category);

private:
    QWidget *build(const std::vector<Category> &rows);
    bool mayManage() const;

    Services &m_services;
    AsyncView<std::vector<Category>> *m_view;
    // Archive and restore: one at a time.
    KeyedWrite *m_toggle;
};

} // namespace orv
