# The hardening flags the distribution builds its packages with, as dpkg-buildflags
# gives them (fortified functions, stack protector, stack clash protection, RELRO and
# immediate binding), and position-independent executables. Only these: the
# optimisation and debug levels stay those of the build type.
include(CheckPIESupported)
check_pie_supported()
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

if(NOT ESTACIONES_ENDURECER)
    return()
endif()
find_program(ESTACIONES_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT ESTACIONES_DPKG_BUILDFLAGS)
    message(STATUS "Sin dpkg-buildflags (paquete dpkg-dev): sin las opciones de endurecimiento")
    return()
endif()
set(endurecer_compilar)
set(endurecer_enlazar)
foreach(grupo CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
        COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
                ${ESTACIONES_DPKG_BUILDFLAGS} --get ${grupo}
        OUTPUT_VARIABLE opciones OUTPUT_STRIP_TRAILING_WHITESPACE)
    separate_arguments(opciones UNIX_COMMAND "${opciones}")
    foreach(opcion IN LISTS opciones)
        if(opcion MATCHES "^-D_FORTIFY_SOURCE=")
            # It needs the optimiser, and a Debug build has none.
            list(APPEND endurecer_compilar "$<$<NOT:$<CONFIG:Debug>>:${opcion}>")
        elseif(opcion MATCHES "^-f(stack-protector|stack-clash-protection|cf-protection)"
               OR opcion MATCHES "^-W(format|error=format-security)")
            list(APPEND endurecer_compilar ${opcion})
        elseif(opcion MATCHES "^-Wl,-z,(relro|now)$")
            list(APPEND endurecer_enlazar ${opcion})
        endif()
    endforeach()
endforeach()
list(REMOVE_DUPLICATES endurecer_compilar)
list(REMOVE_DUPLICATES endurecer_enlazar)
message(STATUS "Endurecimiento (dpkg-buildflags): ${endurecer_compilar} ${endurecer_enlazar}")
add_compile_options(${endurecer_compilar})
add_link_options(${endurecer_enlazar})
