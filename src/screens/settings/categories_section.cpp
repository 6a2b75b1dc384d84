/*
 * Builds the settings list of money categories and the dialog that adds or edits one. The section
 * loads its rows through an async view and turns each load into a new table; the add button, a row
 * tap and the archive button lead back into coroutines of the section. Those coroutines await the
 * dialog or a single keyed write and reload the view only after a change went through, so the
 * table is redrawn from fetched rows and not patched in place. The dialog keeps the form's values
 * in its own members and copies them before sending. Either widget can be destroyed while a
 * coroutine waits, so a QPointer is tested before members are touched again.
 */
#include "screens/settings/categories_section.h"

#include "api/orv_api.h"
#include "l10n/coded_text.h"
#include "l10n/tr.h"
#include "platform/spawn.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_rules.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "theme/text_style.h"
#include "widgets/btn.h"
#include "widgets/empty_state.h"
#include "widgets/fields/field_box.h"
#include "widgets/fields/select_field.h"
#include "widgets/info_banner.h"
#include "widgets/layout_kit.h"
#include "widgets/list/col.h"
#include "widgets/list/two_line.h"
#include "widgets/list/orv_table.h"
#include "widgets/segment_tabs.h"
#include "widgets/status_pill.h"
#include "widgets/text_line.h"
#include "widgets/toast.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <memory>

namespace orv {

namespace {

// The pointer is a parameter, so the coroutine holds its own copy and does not depend on the
// section while it waits.
QCoro::Task<std::vector<Category>> loadAllCategories(OrvApi *api)
{
    co_return co_await api->categories(std::nullopt, true);
}

// Only the right bit of the alignment is looked at: with AlignRight the stretch goes before the
// widget and pushes it to the right edge, otherwise it goes after. The vertical part has no effect
// here.
QWidget *categoryCell(QWidget *w, Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter)
{
    auto *box = new QWidget;
    auto *row = lay::row(box);
    if (align & Qt::AlignRight)
        row->addStretch(1);
    row->addWidget(w);
    if (!(align & Qt::AlignRight))
        row->addStretch(1);
    return box;
}

} // namespace

// An empty category means a new one. The title reads the parameter while the base is built, which
// happens before m_category takes it by move; after that only m_category may be used.
CategoryEditor::CategoryEditor(QWidget *context, Services &services, std::optional<Category> category)
    : WriteDialog(context, orv::tr(category ? "b.set.cat.edit" : "set.cat.add"), services)
    , m_services(services)
    , m_category(std::move(category))
{
    setObjectName(QStringLiteral("category-editor"));
    setFixedWidth(460);
    // Without a category the member defaults stay: outflow, group "other", no comment required.
    if (m_category) {
        m_direction = m_category->direction;
        m_group = m_category->group;
        m_requiresComment = m_category->requiresComment;
    }
    // The callbacks below capture this guarded pointer, which turns null when the dialog is
    // destroyed.
    QPointer<CategoryEditor> self(this);
    // Stays null when an existing category is edited; the restore callback at the end relies on
    // that to leave the direction alone.
    SegmentTabs<Direction> *directionTabs = nullptr;
    // The field shows the readable form of the stored name. save() compares against the same form
    // to tell whether the user changed it.
    m_name = new QLineEdit(m_category ? readableText(m_category->name) : QString());
    m_name->setObjectName(QStringLiteral("category-name"));
    m_name->setPlaceholderText(orv::tr("b.set.cat.name.hint"));
    decorateSettingsField(m_name);
    content()->addWidget(new FieldBox(orv::tr("set.cat.name"), m_name, true));
    if (!m_category) {
        auto *dir = new SegmentTabs<Direction>({{Direction::Outflow, orv::tr("dir.out")}, {Direction::Inflow, orv::tr("dir.in")}},
                                               m_direction, nullptr, true);
        dir->setObjectName(QStringLiteral("category-direction"));
        auto *dirPtr = dir;
        QObject::connect(dir, &SegmentTabsBase::segmentPressed, this, [self, dirPtr](int index) {
            if (!self)
                return;
            // The index follows the order of the options given to the tabs: 0 is outflow, 1 is
            // inflow. Reordering that list means changing this line too.
            self->m_direction = index == 0 ? Direction::Outflow : Direction::Inflow;
            dirPtr->setSelected(self->m_direction);
            self->dirt().mark();
        });
        directionTabs = dir;
        content()->addWidget(new FieldBox(orv::tr("money.filter.direction"), dir));
    }
    SelectField<QString>::Options groups;
    for (const QString &g : categoryGroups())
        groups.push_back({g, categoryGroupLabel(g)});
    auto *group = new SelectField<QString>(m_group, groups, [self](const QString &g) {
        if (!self)
            return;
        // An empty choice becomes "other", so a pick from this field cannot leave the group blank.
        self->m_group = g.isEmpty() ? QStringLiteral("other") : g;
        self->dirt().mark();
    });
    group->setObjectName(QStringLiteral("category-group"));
    content()->addWidget(new FieldBox(orv::tr("b.set.cat.group"), group));
    m_comment = new QCheckBox(orv::tr("b.set.cat.commentRequired"));
    m_comment->setObjectName(QStringLiteral("category-comment"));
    m_comment->setChecked(m_requiresComment);
    // Connected after the initial setChecked, so filling the form does not run it. From here on
    // the member follows the box, whoever changes it.
    connect(m_comment, &QCheckBox::toggled, this, [this](bool on) { m_requiresComment = on; });
    content()->addWidget(m_comment);
    m_banner = new InfoBanner(QString(), Tone::Danger, Glyph::ErrorCircle);
    m_banner->setObjectName(QStringLiteral("category-error"));
    m_banner->hide();
    content()->addWidget(m_banner);
    auto *cancel = Btn::secondary(orv::tr("btn.cancel"), {.onPressed = [self] {
                                                              if (self)
                                                                  self->reject();
                                                          }});
    addAction(cancel);
    guardCancel(cancel);
    m_save = Btn::primary(orv::tr("btn.save"), {.key = QStringLiteral("category-save"), .onPressed = [self] {
                                                    if (self)
                                                        self->save();
                                                }});
    addAction(m_save);
    watchEdits(this);
    // The form's input is kept at its place: the new category's form, or this category's.
    keepInput(
        m_category ? QStringLiteral("category.") + QString::number(m_category->id)
                   : QStringLiteral("category.new"),
        [self]() -> std::optional<Json> {
            if (!self)
                return std::nullopt;
            // The keys written here are the ones the restore callback reads, so both must change
            // together. The direction is stored as its code, which parse() turns back into the
            // enum.
            Json kept = Json::object();
            kept["name"] = self->m_name->text().toStdString();
            kept["direction"] = code(self->m_direction).toStdString();
            kept["group"] = self->m_group.toStdString();
            kept["requires_comment"] = self->m_requiresComment;
            return kept;
        },
        [self, directionTabs, group](const Json &kept) {
            // The captured tabs and group field sit inside the dialog, so this check covers those
            // raw pointers as well.
            if (!self)
                return;
            self->m_name->setText(keptText(kept, "name"));
            // A category's direction is chosen once, when it is made.
            if (directionTabs) {
                self->m_direction = parse<Direction>(keptText(kept, "direction"));
                directionTabs->setSelected(self->m_direction);
            }
            const QString keptGroup = keptText(kept, "group");
            // A kept group that is no longer in the list is ignored and the current one stays.
            // Otherwise both the member and the field are set, so that what is shown and what is
            // sent agree.
            if (categoryGroups().contains(keptGroup)) {
                self->m_group = keptGroup;
                group->setValue(keptGroup);
            }
            // A missing or non-boolean value leaves the box as it is. Setting the box is enough,
            // since its toggled handler updates the member.
            if (const auto it = kept.find("requires_comment"); it != kept.end() && it->is_boolean())
                self->m_comment->setChecked(it->get<bool>());
        });
    m_name->setFocus();
}

// Goes through the checkbox, so the box and the member change together; the group and direction
// setters write only their members.
void CategoryEditor::setRequiresComment(bool on)
{
    m_comment->setChecked(on);
}

// An empty text clears the error and hides the banner. The text is also kept for error().
void CategoryEditor::showError(const QString &text)
{
    m_error = text;
    m_banner->setText(text);
    m_banner->setVisible(!text.isEmpty());
}

// Checks the form and settles which name to send; runSave() does the sending. A call during a
// running write is dropped, and a name of spaces only is trimmed to nothing and refused with a
// message.
void CategoryEditor::save()
{
    if (isBusy())
        return;
    QString name = m_name->text().trimmed();
    if (name.isEmpty()) {
        showError(orv::tr("b.set.cat.nameRequired"));
        return;
    }
    // A name the server wrote in no language and the user left as it reads keeps its form, so it
    // still follows the reader's language.
    if (m_category && name == readableText(m_category->name).trimmed())
        name = m_category->name;
    spawn(runSave(name), "save a category");
}

// The name comes in already checked by save(). The remaining values are copied into locals first,
// so the request uses the form as it stood at the press and does not reach into the dialog.
QCoro::Task<> CategoryEditor::runSave(QString name)
{
    QPointer<CategoryEditor> self(this);
    showError(QString());
    OrvApi *api = m_services.api;
    const std::optional<Category> category = m_category;
    const Direction direction = m_direction;
    const QString group = m_group;
    const bool requiresComment = m_requiresComment;
    auto sending = keyedWrite()->sendOnce([api, category, direction, group, name, requiresComment] {
        // An update carries name, group and comment rule but no direction; only a creation sends
        // the direction.
        if (category) {
            CategoryUpdate changes;
            changes.setName(name).setGroup(group).setRequiresComment(requiresComment);
            return api->updateCategory(category->id, changes);
        }
        return api->createCategory(direction, group, name, requiresComment);
    });
    // Read after sendOnce() and before the wait, so the button shows the state of the write that
    // was just handed over.
    m_save->setBusy(isBusy());
    const WriteAnswer<Category> answer = co_await std::move(sending);
    // The null test has to come before m_save is touched. A skipped answer leaves the button as it
    // is.
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    m_save->setBusy(false);
    // A returned text means the dialog stays open and shows it.
    if (const std::optional<QString> error = finish(answer))
        showError(*error);
}

CategoriesSection::CategoriesSection(Services &services, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_toggle(new KeyedWrite(services, this))
{
    setObjectName(QStringLiteral("settings-categories"));
    OrvApi *api = services.api;
    QPointer<CategoriesSection> self(this);
    m_view = new AsyncView<std::vector<Category>>(
        [api] { return loadAllCategories(api); },
        [self](const std::vector<Category> &rows, std::function<void()>) -> QWidget * {
            // The view needs a widget back in every case, so a vanished section yields an empty
            // one.
            return self ? self->build(rows) : new QWidget;
        },
        AsyncViewArgs{.compact = true});
    // The list is read by whoever books expenses; changing it is the settings manager's.
    Btn *add = nullptr;
    // Without the right to manage, the card receives a null button.
    if (mayManage())
        add = Btn::primary(orv::tr("set.cat.add"), {.dense = true, .icon = Glyph::Plus, .key = QStringLiteral("category-add"),
                                                    .onPressed = [self] {
                                                        if (self)
                                                            spawn(self->edit(std::nullopt), "add a category");
                                                    }});
    auto *column = lay::column(this);
    column->addWidget(new SettingsCard(orv::tr("set.categories"), orv::tr("set.cat.used"), m_view, add));
}

// Runs for each load and returns a new table. The right to manage is read once here, so the
// archive buttons and the row tap of one table agree.
QWidget *CategoriesSection::build(const std::vector<Category> &rows)
{
    QPointer<CategoriesSection> self(this);
    std::vector<Col<Category>> cols;
    // The group and the comment rule stand under the name: beside it, with the wide rail, their columns
    // left the name a few letters. The editor holds both.
    cols.push_back({.title = orv::tr("money.col.category"),
                    .cell = [](const Category &c) -> QWidget * {
                        QStringList under{categoryGroupLabel(c.group)};
                        if (c.requiresComment)
                            under << orv::tr("b.set.cat.commentRequired");
                        // Drops an empty group label before joining, so a row with only the
                        // comment rule shows that text and not a leading " · ".
                        under.removeAll(QString());
                        return new TwoLine(readableText(c.name), under.join(QStringLiteral(" · ")),
                                           c.isActive ? Tx::bodyStrong() : Tx::bodyMuted());
                    },
                    .flex = 3,
                    .names = true});
    cols.push_back({orv::tr("money.filter.direction"),
                    [](const Category &c) -> QWidget * {
                        const bool in = c.direction == Direction::Inflow;
                        return categoryCell(new StatusPill(orv::tr(in ? "dir.in" : "dir.out"), in ? Tone::Success : Tone::Warning, false, true));
                    },
                    1, 100});
    cols.push_back({orv::tr("b.set.cat.used"),
                    [](const Category &c) -> QWidget * {
                        auto *t = new TextLine(QString::number(c.usedCount), Tx::tnum(Tx::cell()));
                        t->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
                        return t;
                    },
                    1, 100, kAlignNumeric});
    cols.push_back({orv::tr("list.status"),
                    [](const Category &c) -> QWidget * {
                        return categoryCell(c.isActive ? new StatusPill(orv::tr("b.set.cat.active"), Tone::Success, false, true)
                                                       : new StatusPill(orv::tr("set.cat.archived"), Tone::Neutral, false, true));
                    },
                    1, 110});
    const bool manage = mayManage();
    cols.push_back({QString(),
                    [self, manage](const Category &c) -> QWidget * {
                        // The column exists for readers too, with an empty cell in place of the
                        // button.
                        if (!manage)
                            return new QWidget;
                        // The press handler captures the category by value, because it runs long
                        // after the cell function has returned and its reference may be gone.
                        auto *b = Btn::ghost(orv::tr(c.isActive ? "set.cat.archive" : "set.cat.restore"),
                                             {.dense = true, .key = QStringLiteral("category-toggle-") + QString::number(c.id),
                                              .onPressed = [self, c] {
                                                  if (self)
                                                      spawn(self->toggle(c), "archive a category");
                                              }});
                        return categoryCell(b, Qt::AlignRight);
                    },
                    1, 120, kAlignNumeric});
    OrvTableArgs<Category> args;
    args.rowHeight = 40;
    args.shrinkWrap = true;
    // Left unset for readers, so a tap on a row does not open the editor.
    if (manage)
        args.onTap = [self](const Category &c) {
            if (self)
                spawn(self->edit(c), "edit a category");
        };
    args.rowKey = [](const Category &c) { return QStringLiteral("category-") + QString::number(c.id); };
    if (rows.empty())
        args.placeholder = new EmptyState(false, QString(), {}, true);
    return new OrvTable<Category>(std::move(cols), rows, std::move(args));
}

// A null session answers true before caps() is reached; otherwise the session's capabilities
// decide.
bool CategoriesSection::mayManage() const
{
    return !m_services.session || settingsManage(m_services.session->caps());
}

// Opens the editor and waits for its end; no category means a new one. The dialog is owned by this
// coroutine, so it can still be asked for its host after the wait, even when the section is gone.
QCoro::Task<> CategoriesSection::edit(std::optional<Category> category)
{
    QPointer<CategoriesSection> self(this);
    const WriteDialogPtr<CategoryEditor> dialog(new CategoryEditor(this, m_services, std::move(category)));
    auto showing = showWriteDialog(dialog.get());
    const WriteDialogEnd end = co_await std::move(showing);
    // With the section destroyed, the end is reported at the dialog's host and there is no view
    // left to reload.
    if (!self) {
        reportUnseenEnd(dialog->host(), end);
        co_return;
    }
    reportUnseenEnd(this, end);
    // A cancelled dialog changes nothing, so the list is fetched again only after a finished
    // write.
    if (end.done())
        co_await m_view->reload();
}

// Flips the active flag: an active category is sent false and becomes archived, an archived one is
// sent true. Only that flag is set in the update. The category is taken by value since it must
// outlast the row that was pressed.
QCoro::Task<> CategoriesSection::toggle(Category category)
{
    QPointer<CategoriesSection> self(this);
    OrvApi *api = m_services.api;
    CategoryUpdate changes;
    changes.setIsActive(!category.isActive);
    const qint64 id = category.id;
    // One keyed write serves all rows, so a press on another row during a running change is
    // subject to the same limit.
    auto sending = m_toggle->sendOnce([api, id, changes] { return api->updateCategory(id, changes); });
    const WriteAnswer<Category> answer = co_await std::move(sending);
    if (!self || answer.end == WriteEnd::Skipped)
        co_return;
    // The outcome is reported for failures as well; the reload follows only a completed change and
    // redraws the row with its new status and button.
    answer.report(this);
    if (answer.end == WriteEnd::Done)
        co_await m_view->reload();
}

} // namespace orv
