# SPDX-License-Identifier: GPL-3.0-or-later
# Compiles a target's sources in batches of a few files each (CMake's unity build):
# the heavy headers (GoogleTest, Qt) and their templates are compiled once per batch
# instead of once per file, which roughly halves the build of the test suites and the
# window. Only for targets whose files keep their file-local names apart.
function(reelcrate_compile_in_batches target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
endfunction()
