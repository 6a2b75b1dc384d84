#pragma once

#include "shell/section_registry.h"

namespace orv {

// The composition root of the sections: the one place that wires each screen into its section id.
// The shell is given this table and knows no screen. The first row is the dashboard's, the screen of
// an id the navigation does not know; a section without a row shows the next-phase placeholder.
const SectionFactories &appSections();

// buildSection over appSections().
QWidget *buildAppSection(const SectionEnv &env, const QString &id, QWidget *parent);

} // namespace orv
