# The program's pictures, compiled into brenzola_core under their numbers:
#   :/gif/<n>    tool, menu and window pictures (22 pixels; :/gif16/<n> holds the 16-pixel size)
#   :/bmp/<n>    the frame pieces of the skinned dialogs
#   :/ico/<n>    the program icon, the hand pointer, the tree's drag picture
#   :/tree/<n>   the pictures of the price-list tree's image list
# Tool and menu pictures are taken by meaning from the Tango icon set installed on the build
# machine; the rest is painted by brenzola_drawpictures during the build. Neither is kept in
# the repository. Included from src/CMakeLists.txt once brenzola_core exists, so that the
# generated files and the resource compiler's rule live in the same directory.

set(BRENZOLA_TANGO_DIR /usr/share/icons/Tango CACHE PATH "Root folder of the Tango icon theme")
set(brenzola_pictures_dir ${CMAKE_CURRENT_BINARY_DIR}/pictures)

# resource name = Tango icon name, chosen for what the command does.
set(brenzola_tango_tools
    101=document-new            # Nuovo
    102=document-open           # Apri
    103=system-log-out          # Chiudi
    104=printer                 # Imposta stampante
    105=document-print-preview  # Anteprima di stampa
    106=document-print          # Stampa
    107=document-properties     # Proprietà
    108=x-office-spreadsheet    # Nuovo listino
    109=folder-new              # Nuovo livello
    110=list-add                # Nuova voce listino
    111=edit-undo               # Annulla
    112=edit-cut                # (free number, kept so that the range has no hole)
    113=edit-copy               # Copia
    114=edit-paste              # Incolla
    115=edit-delete             # Elimina
    116=edit-find               # Cerca
    117=go-first                # Primo
    118=go-previous             # Precedente
    119=go-next                 # Successivo
    120=go-last                 # Ultimo
    121=accessories-text-editor # Modifica
    122=document-save           # Salva
    123=applications-internet   # Agenda Internet
    124=x-office-address-book   # Rubrica
    125=accessories-calculator  # Valute
    126=system-search           # Esplora listino
    127=help-browser            # Guida in linea
    128=x-office-document       # Sommario
    129=edit-select-all         # Seleziona
    130=internet-mail           # Mailer
    131=mail-send-receive       # Invia
    132=text-html               # Generatore HTML
    133=internet-web-browser    # Web Browser
    134=system-users            # Gestione utenti, login
    135=contact-new             # Anagrafica ditta
    136=go-up                   # Livello superiore
    137=preferences-system      # Impostazioni generali
    138=camera-photo            # Acquisizione da scanner
    301=go-previous             # browser: Indietro
    302=go-next                 # browser: Avanti
    303=process-stop            # browser: Stop
    304=go-home                 # browser: Home
    305=view-refresh            # browser: Aggiorna
    306=bookmark-new            # browser: Preferiti
)

set(brenzola_tango_tree
    listino=x-office-spreadsheet
    cartella-chiusa=folder
    cartella-aperta=folder-open
    cestino-vuoto=user-trash
    cestino-pieno=user-trash-full
    elemento=text-x-generic
    livello=system-file-manager
    prodotto=package-x-generic
    valuta=accessories-calculator
    link=internet-web-browser
)

set(brenzola_picture_files)

# Copies one Tango picture to <alias>.png in the build tree. Each resource gets a file of its
# own, because one file can carry only one alias and several numbers share a picture.
function(brenzola_take_tango alias size name)
    file(GLOB found ${BRENZOLA_TANGO_DIR}/${size}/*/${name}.png)
    if(NOT found)
        message(FATAL_ERROR "Tango picture ${size}/${name} not found under ${BRENZOLA_TANGO_DIR}: "
                            "install tango-icon-theme (scripts/setup.sh)")
    endif()
    list(GET found 0 source)
    set(copy ${brenzola_pictures_dir}/${alias}.png)
    add_custom_command(OUTPUT ${copy}
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        DEPENDS ${source}
        VERBATIM)
    set_source_files_properties(${copy} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS ${alias})
    set(brenzola_picture_files ${brenzola_picture_files} ${copy} PARENT_SCOPE)
endfunction()

foreach(entry IN LISTS brenzola_tango_tools)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 number)
    list(GET pair 1 name)
    brenzola_take_tango(gif/${number} 22x22 ${name})
    brenzola_take_tango(gif16/${number} 16x16 ${name})
endforeach()
foreach(entry IN LISTS brenzola_tango_tree)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 key)
    list(GET pair 1 name)
    brenzola_take_tango(tree/${key} 16x16 ${name})
endforeach()
# The picture that follows the pointer while a tree node is dragged.
brenzola_take_tango(ico/103 22x22 folder-drag-accept)

# What brenzola_drawpictures paints; the list must name every file it writes.
set(brenzola_drawn_pictures
    bmp/101 bmp/102 bmp/103 bmp/104 bmp/105 bmp/106 bmp/107 bmp/108
    gif/201 gif/202 gif/203 gif/204 gif/205
    gif/501 gif/502 gif/503 gif/504
    gif/601 gif/602
    ico/101 ico/102
)
add_executable(brenzola_drawpictures ${PROJECT_SOURCE_DIR}/resources/DrawPictures.cpp)
target_link_libraries(brenzola_drawpictures PRIVATE Qt6::Gui)
set(drawn_files)
foreach(alias IN LISTS brenzola_drawn_pictures)
    set(file ${brenzola_pictures_dir}/${alias}.png)
    set_source_files_properties(${file} PROPERTIES GENERATED TRUE QT_RESOURCE_ALIAS ${alias})
    list(APPEND drawn_files ${file})
endforeach()
# The program's icon for the desktop's menus, installed into the hicolor icon theme.
set(brenzola_desktop_icons
    ${brenzola_pictures_dir}/icons/48.png
    ${brenzola_pictures_dir}/icons/128.png
    ${brenzola_pictures_dir}/icons/256.png
    ${brenzola_pictures_dir}/icons/scalable.svg)
add_custom_command(OUTPUT ${drawn_files} ${brenzola_desktop_icons}
    COMMAND ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen $<TARGET_FILE:brenzola_drawpictures> ${brenzola_pictures_dir}
    DEPENDS brenzola_drawpictures
    COMMENT "Painting the program's own pictures"
    VERBATIM)

# On a static library Qt compiles the resources into an object library that every program
# linking brenzola_core takes in whole, so the pictures register themselves at start-up
# without a Q_INIT_RESOURCE anywhere.
qt_add_resources(brenzola_core brenzola_pictures
    PREFIX /
    FILES ${brenzola_picture_files} ${drawn_files})
