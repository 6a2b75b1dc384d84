/*
 * Lays out one fixed page in the column of StageScreen, from a warning badge down to the version
 * footer, with a box of steps the user can select and copy. All texts are fetched once, in the
 * constructor.
 */
#include "app/storage_missing_screen.h"

#include "api/api_error.h"
#include "app/auth_glyphs.h"
#include "l10n/tr.h"
#include "theme/palette.h"
#include "theme/text_style.h"
#include "widgets/plain_label.h"

#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace orv {

StorageMissingScreen::StorageMissingScreen(Services &services, QWidget *parent)
    : StageScreen(services, 520, parent)
{
    setObjectName(QStringLiteral("storage-missing-screen"));
    QVBoxLayout *col = column();
    col->addWidget(new GlyphBadge(glyphPainter(AuthGlyph::KeyOff), Tone::Warning, 48), 0, Qt::AlignHCenter);
    auto *title = new PlainLabel(orv::tr("storage.missing.title"), Tx::pageTitle());
    title->setObjectName(QStringLiteral("storage-title"));
    title->setAlignment(Qt::AlignHCenter);
    col->addWidget(title);
    // The wording is shared with the API error of this code; if the code has no message, the label
    // stays empty.
    auto *text = new PlainLabel(ApiError::knownMessages().value(QStringLiteral("SECURE_STORAGE_UNAVAILABLE")).value_or(QString()),
                                Tx::body());
    text->setObjectName(QStringLiteral("storage-text"));
    text->setAlignment(Qt::AlignHCenter);
    col->addWidget(text);

    // The table's text spells a line break as a backslash and an n, so "a\nb" becomes two lines
    // here.
    auto *steps = new QPlainTextEdit(orv::tr("c.storage.steps").replace(QStringLiteral("\\n"), QStringLiteral("\n")));
    steps->setObjectName(QStringLiteral("storage-steps"));
    steps->setReadOnly(true);
    // Must follow setReadOnly, which resets these flags and would drop selection by keyboard.
    steps->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    steps->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    steps->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 8px; padding: 8px; }")
                             .arg(Pal::raised().name(), Pal::line().name()));
    // Longer text scrolls inside the box and does not stretch the card.
    steps->setFixedHeight(170);
    col->addWidget(steps);
    auto *note = new PlainLabel(orv::tr("c.storage.tokenNote"), Tx::caption().withColor(Pal::muted()));
    note->setAlignment(Qt::AlignHCenter);
    col->addWidget(note);
    col->addWidget(makeVersionFooter());
}

} // namespace orv
