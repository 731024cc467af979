# cmake -DBINARIO=... -DPROGRAMA=... -DVERSION=... -DFECHA=... -DURL=... -DCODIGO=... \
#       -DSALIDA=... -P manual.cmake
#
# Writes the program's manual page (troff, Spanish) from what its --help says, so
# that the two never tell different things: the first line of the help is the
# synopsis, the next ones the description, each "Heading:" a section, each
# indented "term  description" an entry. The data folder reads as "~", whoever builds.
cmake_minimum_required(VERSION 3.16)

execute_process(
    COMMAND ${CMAKE_COMMAND} -E env --unset=XDG_DATA_HOME --unset=XDG_CONFIG_HOME
            --unset=BASESTATION_DB "HOME=~" LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
            # A sanitizer build's leak report (Qt's caches at exit) is no fault of the help.
            ASAN_OPTIONS=detect_leaks=0
            ${BINARIO} --help
    OUTPUT_VARIABLE ayuda
    RESULT_VARIABLE resultado)
if(NOT resultado EQUAL 0)
    message(FATAL_ERROR "${BINARIO} --help terminó con ${resultado}")
endif()

# Text as troff reads it: backslashes and minus signs escaped, no line starting
# with a control character.
function(troff texto salida)
    string(REPLACE "\\" "\\e" texto "${texto}")
    string(REPLACE "-" "\\-" texto "${texto}")
    if(texto MATCHES "^[.']")
        set(texto "\\&${texto}")
    endif()
    set(${salida} "${texto}" PARENT_SCOPE)
endfunction()

# Spanish section names, as Debian's Spanish manual pages have them.
function(titulo_seccion cabecera salida)
    string(REGEX REPLACE " *\\(.*\\)$" "" corto "${cabecera}")
    foreach(par "Opciones=OPCIONES" "Variables de entorno=ENTORNO"
                "Categorías del registro=REGISTRO" "Archivos=ARCHIVOS"
                "Estado de salida=ESTADO DE SALIDA")
        string(REPLACE "=" ";" par "${par}")
        list(GET par 0 de)
        list(GET par 1 a)
        if(corto STREQUAL de)
            set(${salida} "${a}" PARENT_SCOPE)
            return()
        endif()
    endforeach()
    message(FATAL_ERROR "la ayuda tiene una sección sin nombre en el manual: ${corto}")
endfunction()

string(REPLACE ";" "\\;" ayuda "${ayuda}")
string(REPLACE "\n" ";" lineas "${ayuda}")

string(TOUPPER "${PROGRAMA}" mayusculas)
set(pagina ".\\\" Hecha a partir de «${PROGRAMA} --help» al compilar; no se edita a mano.\n")
string(APPEND pagina ".TH ${mayusculas} 1 \"${FECHA}\" \"${PROGRAMA} ${VERSION}\" \"Órdenes de usuario\"\n")

set(estado sinopsis) # sinopsis, descripcion, seccion
set(descripcion "")
set(entrada_abierta FALSE)
foreach(linea IN LISTS lineas)
    if(estado STREQUAL "sinopsis")
        # "Uso: <path> [opciones]"
        string(REGEX REPLACE "^[^ ]+ [^ ]+ " "" resto "${linea}")
        set(sinopsis ".B ${PROGRAMA}\n${resto}\n")
        set(estado descripcion)
    elseif(estado STREQUAL "descripcion" AND NOT linea MATCHES "^[^ ].*:$")
        string(STRIP "${linea}" linea)
        if(linea)
            string(APPEND descripcion "${linea} ")
        endif()
    elseif(linea MATCHES "^([^ ].*):$")
        set(cabecera "${CMAKE_MATCH_1}")
        if(estado STREQUAL "descripcion")
            string(STRIP "${descripcion}" descripcion)
            string(REGEX REPLACE ":.*" "" resumen "${descripcion}")
            troff("${resumen}" resumen)
            troff("${descripcion}" descripcion)
            string(APPEND pagina ".SH NOMBRE\n${PROGRAMA} \\- ${resumen}\n")
            string(APPEND pagina ".SH SINOPSIS\n${sinopsis}")
            string(APPEND pagina ".SH DESCRIPCIÓN\n${descripcion}\n")
            set(estado seccion)
        endif()
        titulo_seccion("${cabecera}" nombre)
        string(APPEND pagina ".SH ${nombre}\n")
        if(cabecera MATCHES "\\((.*)\\)$")
            troff("${CMAKE_MATCH_1}." nota)
            string(SUBSTRING "${nota}" 1 -1 resto)
            string(SUBSTRING "${nota}" 0 1 primera)
            string(TOUPPER "${primera}" primera)
            string(APPEND pagina "${primera}${resto}\n")
        endif()
    elseif(linea MATCHES "^  ([^ ]|[^ ].*[^ ])  +([^ ].*)$")
        troff("${CMAKE_MATCH_1}" termino)
        troff("${CMAKE_MATCH_2}" texto)
        string(APPEND pagina ".TP\n.B ${termino}\n${texto}\n")
    elseif(linea MATCHES "^  ([^ ]+)$")
        # A term too long for the column; its description follows.
        troff("${CMAKE_MATCH_1}" termino)
        string(APPEND pagina ".TP\n.B ${termino}\n")
    elseif(linea MATCHES "^  +([^ ].*)$")
        troff("${CMAKE_MATCH_1}" texto)
        string(APPEND pagina "${texto}\n")
    endif()
endforeach()
if(NOT estado STREQUAL "seccion")
    message(FATAL_ERROR "${BINARIO} --help no tiene la forma esperada:\n${ayuda}")
endif()
troff("${URL}" url)
troff("${CODIGO}" codigo)
string(APPEND pagina ".SH LICENCIA\nLicencia MIT: se puede usar, copiar, modificar y distribuir libremente, "
       "también con fines comerciales, conservando el aviso de derechos y la licencia.\n")
string(APPEND pagina ".SH VÉASE TAMBIÉN\nEl proyecto: ${url}\n.br\nSu código fuente y el "
       "README.md con todos los detalles: ${codigo}\n")
file(WRITE "${SALIDA}" "${pagina}")
