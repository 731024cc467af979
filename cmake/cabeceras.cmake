# Each library exposes its own headers only, not the whole tree: a folder of
# forwarding headers per library under the build tree, laid out as in the source
# tree, so that "shell/ventanas.h" is found only by the targets that link shell.
# The forwarders include the real header by its full path, so that the
# compiler's messages and the header's own relative includes see the real file.
function(estaciones_cabeceras destino)
    get_target_property(fuentes ${destino} SOURCES)
    get_target_property(carpeta ${destino} SOURCE_DIR)
    set(raiz ${PROJECT_BINARY_DIR}/cabeceras/${destino})
    set(escritas "")
    foreach(fuente IN LISTS fuentes)
        if(NOT fuente MATCHES "\\.h$")
            continue()
        endif()
        get_filename_component(real ${fuente} ABSOLUTE BASE_DIR ${carpeta})
        file(RELATIVE_PATH relativa ${PROJECT_SOURCE_DIR} ${real})
        # file(CONFIGURE) writes only when the text changes: no rebuild at each configure.
        file(CONFIGURE OUTPUT ${raiz}/${relativa} CONTENT "#include \"${real}\"\n")
        list(APPEND escritas ${raiz}/${relativa})
    endforeach()
    # A header that left the library leaves no forwarder behind.
    file(GLOB_RECURSE viejas LIST_DIRECTORIES false ${raiz}/*)
    foreach(vieja IN LISTS viejas)
        if(NOT vieja IN_LIST escritas)
            file(REMOVE ${vieja})
        endif()
    endforeach()
    target_include_directories(${destino} PUBLIC $<BUILD_INTERFACE:${raiz}>)
endfunction()
