#pragma once

namespace marq {

// The program's usage text on the local screen (standard output).
void showUsageText();

}  // namespace marq
