/* The interface for loadable objects: a shared object (on Windows a DLL)
   named in a «load» directive gets its setup function called, and extends
   the program through the five functions below, which the program itself
   exports.  Usable from C and C++.

   The setup function is called `<name>_yvo_setup`, where <name> is the
   leading run of letters, digits and '_' of the object's file name (or the
   symbol given as «load file(symbol)»):

     int ext_yvo_setup(const yvo_location *where);

   It returns above 0 on success, 0 on failure (a plain «load» then stops
   the program), or -1 for success without the object being treated as a
   makefile that rules may rebuild. */
#ifndef ZUV_YVO_H
#define ZUV_YVO_H

#ifdef __cplusplus
extern "C" {
#endif

/* A place in a makefile; `file` may be null. */
typedef struct yvo_location {
  const char *file;
  unsigned long line;
} yvo_location;

/* The handler of an added function: its name, the number of arguments and
   the arguments themselves.  It returns text allocated with yvo_alloc
   (the program frees it), or null for no output. */
typedef char *(*yvo_function)(const char *name, unsigned int argc, char **argv);

/* yvo_add_function flag: the arguments are passed as written, unexpanded. */
#define YVO_NOEXPAND 1

/* Adds the function `name` (kept by reference: it must stay valid), called
   with at least `min_args` and at most `max_args` arguments (0: no limit).
   It replaces a function of the same name, built-in or not.  An invalid
   name or count stops the program with a message. */
void yvo_add_function(const char *name, yvo_function handler,
                      unsigned int min_args, unsigned int max_args,
                      unsigned int flags);

/* Memory the program can free; never null (the program stops when out of
   memory). */
char *yvo_alloc(unsigned int size);
/* Frees memory from yvo_alloc or a text returned by yvo_expand. */
void yvo_free(char *memory);

/* Evaluates `text` as makefile lines, reported at `where` (null: the
   current location). */
void yvo_eval(const char *text, const yvo_location *where);
/* Expands `text` in the current scope; free the result with yvo_free. */
char *yvo_expand(const char *text);

#ifdef __cplusplus
}
#endif

#endif /* ZUV_YVO_H */
