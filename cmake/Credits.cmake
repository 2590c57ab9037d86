# What the About box and the caption say about the program's makers. Packagers
# set these at configure time, e.g. -DTOLVANE_AUTHOR="..." -DTOLVANE_HOMEPAGE="...".
set(TOLVANE_AUTHOR "Tolvane" CACHE STRING "Who wrote the program (caption and About box)")
set(TOLVANE_DONORS_1 "捐助者一 捐助者二 捐助者三 捐助者四" CACHE STRING
    "First line of donors in the About box: four names separated by single blanks")
set(TOLVANE_DONORS_2 "捐助者五 捐助者六 捐助者七" CACHE STRING
    "Second line of donors in the About box: three names separated by single blanks")
set(TOLVANE_HOMEPAGE "https://example.org/tolvane" CACHE STRING
    "Web page opened after the About box closes")

# The values become C++ string literals: escape what would end them.
foreach(var TOLVANE_AUTHOR TOLVANE_DONORS_1 TOLVANE_DONORS_2 TOLVANE_HOMEPAGE)
    string(REPLACE "\\" "\\\\" escaped "${${var}}")
    string(REPLACE "\"" "\\\"" escaped "${escaped}")
    string(REPLACE "\n" "\\n" escaped "${escaped}")
    set(${var}_LITERAL "\"${escaped}\"")
endforeach()

# Resource scripts write a quote inside a string as two quotes.
string(REPLACE "\"" "\"\"" TOLVANE_AUTHOR_RC "${TOLVANE_AUTHOR}")
