#pragma once

#include "theme/glyphs.h"
#include "theme/palette.h"

#include "widgets/kit_button.h"

#include <functional>
#include <optional>

namespace orv {

struct IconBtnArgs
{
    // The icon's colour; muted almost everywhere.
    QColor color = Pal::muted();
    // The icon's size; 20 almost everywhere, 16 or 18 in dense rows.
    int size = 20;
    // A count shown on the icon; none or 0 shows nothing, 100 and more "99+".
    std::optional<int> badge{};
    // The icon in a small bordered box; this form ignores color, size and badge.
    bool outlined = false;
    QString key{};
    // The action; none means disabled.
    std::function<void()> onPressed{};
};

// A button that is only an icon, with its tooltip (also its accessible name).
class IconBtn final : public KitButton
{
    Q_OBJECT
public:
    IconBtn(Glyph icon, const QString &tooltip, IconBtnArgs args = {}, QWidget *parent = nullptr);

    // The badge text of a count: empty for none or 0 (and anything below), "99+" from 100.
    static QString badgeText(std::optional<int> badge);

    Glyph glyph() const { return m_icon; }
    void setGlyph(Glyph icon);
    std::optional<int> badge() const { return m_args.badge; }
    void setBadge(std::optional<int> badge);
    QString shownBadge() const;
    void setOnPressed(std::function<void()> onPressed);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void press();

    Glyph m_icon;
    IconBtnArgs m_args;
};

} // namespace orv
