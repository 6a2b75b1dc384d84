/*
 * Stacks the settings cards in one column and keeps the first of them, the general card, in step
 * with the stored preferences. The controls write to AppPrefs; the row height and menu controls
 * then call rebuild(), which reads the preferences again and swaps in a new card at the same
 * place. The cards below it are added once by the constructor and are not touched by a rebuild.
 */
#include "screens/settings/general_section.h"

#include "l10n/l10n.h"
#include "l10n/tr.h"
#include "screens/settings/assignee_card.h"
#include "screens/settings/settings_card.h"
#include "screens/settings/settings_rules.h"
#include "screens/settings/web_entry_card.h"
#include "session/app_prefs.h"
#include "session/services.h"
#include "session/session_controller.h"
#include "shell/shell_glyphs.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "widgets/layout_kit.h"
#include "widgets/segment_tabs.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

namespace orv {

// The column must exist before rebuild(), which casts layout() to it, and rebuild() must run
// before the other cards are added so that the general card comes first. Rights are read here
// once.
GeneralSection::GeneralSection(Services &services, std::function<QWidget *(QWidget *)> faceCard, QWidget *parent)
    : QWidget(parent)
    , m_services(services)
    , m_faceCard(std::move(faceCard))
{
    setObjectName(QStringLiteral("settings-general"));
    auto *column = lay::column(this, Space::kXl);
    rebuild();
    if (m_services.session && settingsAdmin(m_services.session->caps())) {
        column->addWidget(new WebEntryCard(services, this));
        column->addWidget(new AssigneeCard(services, this));
    }
    if (m_faceCard)
        if (QWidget *card = m_faceCard(this))
            column->addWidget(card);
}

void GeneralSection::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(layout());
    auto *body = new QWidget;
    auto *rows = lay::column(body, Space::kS);
    QPointer<GeneralSection> self(this);
    AppPrefs *prefs = m_services.prefs;

    SegmentTabs<QString>::Items langs;
    for (AppLang l : {AppLang::Uz, AppLang::Ru, AppLang::En})
        langs.push_back({code(l), label(l)});
    auto *lang = new SegmentTabs<QString>(langs, code(L10n::lang()), [prefs](const QString &c) {
        if (prefs)
            prefs->setLang(c);
        L10n::setLang(appLangFromCode(c));
    }, true);
    lang->setObjectName(QStringLiteral("set-lang"));
    rows->addWidget(new SettingsRow(orv::tr("set.lang"), orv::tr("set.lang.note"), lang));
    rows->addWidget(settingsDivider());

    // These heights are whole numbers that a double holds exactly, so == is enough. A stored
    // height of 44 matches none and leaves the control without a selection.
    const double height = prefs ? prefs->rowHeight() : AppPrefs::kDefaultRowHeight;
    std::optional<int> shown;
    for (int h : {32, 40, 48})
        if (height == double(h))
            shown = h;
    auto *density = new SegmentTabs<int>({{32, orv::tr("set.density.compact")},
                                          {40, orv::tr("set.density.normal")},
                                          {48, orv::tr("set.density.comfort")}},
                                         shown, [self, prefs](const int &h) {
                                             if (prefs)
                                                 prefs->setRowHeight(double(h));
                                             if (self)
                                                 self->rebuild();
                                         }, true);
    density->setObjectName(QStringLiteral("set-density"));
    rows->addWidget(new SettingsRow(orv::tr("set.density"), orv::tr("b.set.density.hint"), density));
    rows->addWidget(settingsDivider());

    auto *remember = new QCheckBox;
    remember->setObjectName(QStringLiteral("set-remember-menu"));
    remember->setChecked(prefs && prefs->rememberWideMenu());
    // Connected after setChecked(), so setting the initial state does not fire the handler, which
    // would start another rebuild from inside this one.
    connect(remember, &QCheckBox::toggled, this, [self, prefs](bool on) {
        if (prefs)
            prefs->setRememberWideMenu(on);
        if (self)
            self->rebuild();
    });
    rows->addWidget(new SettingsRow(orv::tr("set.rememberMenu"), orv::tr("set.rememberMenu.hint"), remember));
    rows->addWidget(settingsDivider());

    rows->addWidget(new SettingsRow(orv::tr("b.set.shortcuts"), orv::tr("b.set.shortcuts.hint"),
                                    new ShellGlyphView(ShellGlyph::Menu, Pal::muted(), 22)));

    auto *card = new SettingsCard(orv::tr("set.general"), QString(), body);
    card->setObjectName(QStringLiteral("settings-general-card"));
    // replaceWidget() returns the old layout item, which the caller must delete, but leaves the
    // old card alive as a child. It is hidden at once and deleted later, because the handler of
    // one of its own controls may still be running.
    if (m_generalCard) {
        delete column->replaceWidget(m_generalCard, card);
        m_generalCard->hide();
        m_generalCard->deleteLater();
    } else {
        column->addWidget(card);
    }
    m_generalCard = card;
}

} // namespace orv
