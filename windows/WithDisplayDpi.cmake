# Runs a command under Wine with the display set to a DPI, as Windows' display scale setting sets
# it (96 is 100 %, 144 is 150 %, 192 is 200 %): LogPixels in HKCU\Control Panel\Desktop of the
# prefix WINEPREFIX names. The prefix's own setting is put back afterwards, whatever the command did.
#
#   cmake -DDPI=<dots per inch> -DWINE=<wine> -DWINESERVER=<wineserver> -P WithDisplayDpi.cmake <command>...
#
# The command's output passes through; its exit status decides.
cmake_minimum_required(VERSION 3.22)

foreach(argument IN ITEMS DPI WINE WINESERVER)
    if(NOT ${argument})
        message(FATAL_ERROR "${argument} not given")
    endif()
endforeach()

# Everything after the script's name is the command.
set(command "")
set(after_script FALSE)
math(EXPR last_argument "${CMAKE_ARGC} - 1")
foreach(index RANGE 1 ${last_argument})
    if(after_script)
        list(APPEND command "${CMAKE_ARGV${index}}")
    elseif(CMAKE_ARGV${index} MATCHES "WithDisplayDpi\\.cmake$")
        set(after_script TRUE)
    endif()
endforeach()

if(NOT command)
    message(FATAL_ERROR "no command given")
endif()

set(wine_timeout 180)
set(display_key "HKCU\\Control Panel\\Desktop")

# A Wine program started while the previous one's wineserver is still shutting down can hang.
function(wait_for_wineserver)
    execute_process(COMMAND "${WINESERVER}" -w TIMEOUT ${wine_timeout})
endfunction()

execute_process(COMMAND "${WINE}" reg query "${display_key}" /v LogPixels
    RESULT_VARIABLE query_result OUTPUT_VARIABLE query_output ERROR_QUIET TIMEOUT ${wine_timeout})
set(own_setting "")
if(query_result EQUAL 0 AND query_output MATCHES "LogPixels[ \t]+REG_DWORD[ \t]+0x([0-9a-fA-F]+)")
    math(EXPR own_setting "0x${CMAKE_MATCH_1}")
endif()

execute_process(COMMAND "${WINE}" reg add "${display_key}" /v LogPixels /t REG_DWORD /d ${DPI} /f
    RESULT_VARIABLE result OUTPUT_QUIET TIMEOUT ${wine_timeout})
if(NOT result EQUAL 0)
    message(FATAL_ERROR "could not set the display to ${DPI} dpi: ${result}")
endif()
wait_for_wineserver()

execute_process(COMMAND ${command} RESULT_VARIABLE command_result)
wait_for_wineserver()

if(own_setting STREQUAL "")
    execute_process(COMMAND "${WINE}" reg delete "${display_key}" /v LogPixels /f OUTPUT_QUIET ERROR_QUIET TIMEOUT ${wine_timeout})
else()
    execute_process(COMMAND "${WINE}" reg add "${display_key}" /v LogPixels /t REG_DWORD /d ${own_setting} /f
        OUTPUT_QUIET TIMEOUT ${wine_timeout})
endif()
wait_for_wineserver()

if(NOT command_result EQUAL 0)
    message(FATAL_ERROR "${command} at ${DPI} dpi: ${command_result}")
endif()
