/*
 * Hands callers the JASTROW_VERSION macro as a std::string.
 */
#include "jastrow/version.hpp"

std::string jastrow::version() { return JASTROW_VERSION; }
