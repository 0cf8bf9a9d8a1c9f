#pragma once
// The local UNO runtime of this process, shared by the Calc target and by
// tests that look at an office themselves.

#include <com/sun/star/uno/XComponentContext.hpp>

namespace mixalys {

// Made at the first call and never destroyed (tearing it down while the
// process ends is a known source of crashes). Throws ESpreadsheetNotFound
// when the office's bootstrap file is missing, ESpreadsheetError when the
// runtime cannot start.
css::uno::Reference<css::uno::XComponentContext> LocalUnoContext();

}  // namespace mixalys
