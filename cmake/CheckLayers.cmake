cmake_minimum_required(VERSION 3.25)
# Fails when a source file includes a header of a layer above its own, or
# names SQLite's or libpq's header outside its backend. Run at every build
# (target jxc_layer_check), so that an include pointing up never builds.
#
# Each folder with the folders its files may include from, lowest first.
# (Lists here are joined with "," so that each rule stays one list item.)
set(core "core")
set(schema "${core},db/schema")
set(store "${schema},db/store")
set(access "${store},db/stores,db/access")
set(receipt "${core},sales/receipt")
set(platform "${access},db/import,db/rules,sales/receipt,platform")
# The windows reach each other, but not app/: app/ makes them and hands each
# the parts of the main window it works through.
set(windows "${platform},purchasing,sales,reports,stock,datamgmt")
set(app "${windows},app")
set(layers
  "core=${core}"
  "db/schema=${schema}"
  "db/store=${store}"
  "db/sqlite=${store},db/sqlite"
  "db/pg=${store},db/pg"
  "db/stores=${store},db/sqlite,db/pg,db/stores"
  "db/import=${store},db/stores,db/import"
  "db/access=${access}"
  "db/rules=${access},db/rules"
  "sales/receipt=${receipt}"
  "tools/sample=${store},db/stores,tools/sample"
  "tools=${access},db/import,tools/sample,tools"
  "platform=${platform}"
  "app=${app}" "purchasing=${windows}" "sales=${windows}" "reports=${windows}"
  "stock=${windows}" "datamgmt=${windows}")
# Headers of the libraries a backend wraps (as patterns), and where they may appear.
set(backend_headers "^sqlite3=db/sqlite" "(^|/)libpq|^postgresql/|^pg_config=db/pg")
# The project's own folders: an include naming one is checked whether it is
# written with quotes or angle brackets.
set(project_dirs core db platform app purchasing sales reports stock datamgmt tools fuzz bench tests)

set(faults "")
foreach(layer ${layers})
  string(REPLACE "=" ";" parts "${layer}")
  string(REPLACE "," ";" parts "${parts}")
  list(POP_FRONT parts folder)
  file(GLOB_RECURSE files RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.cpp" "${SOURCE_DIR}/${folder}/*.h")
  foreach(file ${files})
    # A file belongs to the deepest folder named in the table.
    set(owner "${folder}")
    foreach(other ${layers})
      string(REGEX REPLACE "=.*" "" other "${other}")
      string(LENGTH "${other}" n)
      string(LENGTH "${owner}" m)
      if(n GREATER m AND file MATCHES "^${other}/")
        set(owner "${other}")
      endif()
    endforeach()
    if(NOT owner STREQUAL folder)
      continue()
    endif()
    file(STRINGS "${SOURCE_DIR}/${file}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line ${includes})
      string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">].*" "\\1" header "${line}")
      foreach(rule ${backend_headers})
        string(REGEX REPLACE "=[^=]*$" "" pattern "${rule}")
        string(REGEX REPLACE "^.*=" "" home "${rule}")
        if(header MATCHES "${pattern}" AND NOT file MATCHES "^${home}/")
          list(APPEND faults "${file}: includes ${header}, which only ${home}/ may")
        endif()
      endforeach()
      get_filename_component(dir "${header}" DIRECTORY)
      string(REGEX REPLACE "/.*" "" top "${dir}")
      if(dir STREQUAL "" OR NOT top IN_LIST project_dirs)
        continue()
      endif()
      set(allowed FALSE)
      foreach(ok ${parts})
        if(dir STREQUAL ok)
          set(allowed TRUE)
        endif()
      endforeach()
      if(NOT allowed)
        list(APPEND faults "${file}: includes ${header}, a layer ${folder}/ may not reach")
      endif()
    endforeach()
  endforeach()
endforeach()

if(faults)
  list(JOIN faults "\n  " text)
  message(FATAL_ERROR "Includes that point up the layers:\n  ${text}\n(see the map of folders in README.md)")
endif()
