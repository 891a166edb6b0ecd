# The fuzz targets' sources, shared by the libFuzzer programs and the corpus replay test.
set(TS2_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
set(TS2_FUZZ_SOURCES
  ${TS2_FUZZ_DIR}/fuzz_target.cpp ${TS2_FUZZ_DIR}/text_fuzz.cpp ${TS2_FUZZ_DIR}/stamps_fuzz.cpp
  ${TS2_FUZZ_DIR}/lists_fuzz.cpp ${TS2_FUZZ_DIR}/settings_fuzz.cpp
  ${TS2_FUZZ_DIR}/link_scan_fuzz.cpp)
