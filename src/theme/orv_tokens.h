#pragma once

namespace orv {

// A value a theme carries besides its colours and styles; themes blend their extensions when they change.
class ThemeExtension
{
public:
    virtual ~ThemeExtension() = default;
};

// The look's own extension: one number, 40 in the application's theme (nothing reads it yet).
class OrvTokens final : public ThemeExtension
{
public:
    explicit OrvTokens(double value = 40)
        : m_value(value)
    {}

    double value() const { return m_value; }

    // a + (b − a) × t towards another OrvTokens; any other extension (or none) leaves this one as it is.
    OrvTokens lerp(const ThemeExtension *other, double t) const;

private:
    double m_value;
};

} // namespace orv
