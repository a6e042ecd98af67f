/* The mark of vandrel's exported names. The library is built with hidden
 * visibility, so only what carries this mark is part of its interface.
 * Compiles as C99 and as C++. */
#ifndef VANDREL_API_H
#define VANDREL_API_H

#ifndef VANDREL_API
#define VANDREL_API __attribute__((visibility("default")))
#endif

#endif
