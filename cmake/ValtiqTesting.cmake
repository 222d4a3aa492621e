# One Qt Test executable per tests/<layer>/tst_*.cpp. Files named tst_db_*.cpp
# run four times: on a SQLite file, on PostgreSQL, in Oracle's dialect on the
# Oracle-mode engine and on SQL Server, when the test run has those servers
# (VALTIQ_TEST_PG_PORT, VALTIQ_TEST_ORA_PORT and VALTIQ_TEST_MSSQL_PORT, set
# by ./run test). Files named tst_wm_*.cpp run on a virtual X display of
# their own with a window manager (scripts/wm-display.sh), for what only a
# real desktop shows: frames, placement, the window manager's own rules.
function(valtiq_layer_tests layer)
  cmake_parse_arguments(T "" "" "LIBS" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tst_*.cpp)
  file(GLOB helpers CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/support/*.h
       ${PROJECT_SOURCE_DIR}/tests/support/*.cpp ${PROJECT_SOURCE_DIR}/tests/support/*.h)
  foreach(src ${tests})
    get_filename_component(base ${src} NAME_WE)
    set(exe ${layer}_${base})
    add_executable(${exe} ${src} ${helpers})
    target_include_directories(${exe} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${exe} PRIVATE ${T_LIBS} Qt6::Test)
    set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    set(env "QT_QPA_PLATFORM=offscreen;VALTIQ_BIN_DIR=${CMAKE_BINARY_DIR}/bin;VALTIQ_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data")
    if(base MATCHES "^tst_db_")
      add_test(NAME ${exe}_sqlite COMMAND ${exe})
      set_tests_properties(${exe}_sqlite PROPERTIES ENVIRONMENT "${env};VALTIQ_TEST_DRIVER=SQLITE" LABELS "db;sqlite")
      add_test(NAME ${exe}_pg COMMAND ${exe})
      set_tests_properties(${exe}_pg PROPERTIES ENVIRONMENT "${env};VALTIQ_TEST_DRIVER=PG" LABELS "db;pg")
      add_test(NAME ${exe}_ora COMMAND ${exe})
      set_tests_properties(${exe}_ora PROPERTIES ENVIRONMENT "${env};VALTIQ_TEST_DRIVER=ORA" LABELS "db;ora")
      # The SQL Server programs take turns: the T-SQL engine of the tests
      # (Babelfish) keeps every T-SQL database in one PostgreSQL database,
      # where the catalog changes of two sessions at once can fail with
      # "tuple concurrently updated".
      add_test(NAME ${exe}_mssql COMMAND ${exe})
      set_tests_properties(${exe}_mssql PROPERTIES ENVIRONMENT "${env};VALTIQ_TEST_DRIVER=MSSQL" LABELS "db;mssql"
                           RESOURCE_LOCK valtiq_mssql)
    elseif(base MATCHES "^tst_wm_")
      add_test(NAME ${exe} COMMAND ${PROJECT_SOURCE_DIR}/scripts/wm-display.sh $<TARGET_FILE:${exe}>)
      set_tests_properties(${exe} PROPERTIES ENVIRONMENT "${env}" SKIP_RETURN_CODE 77 LABELS "wm")
    else()
      add_test(NAME ${exe} COMMAND ${exe})
      set_tests_properties(${exe} PROPERTIES ENVIRONMENT "${env}")
    endif()
  endforeach()
endfunction()
