/* A host written in plain C: opens the plug-in with dlopen and calls every
 * export the way the suite's host does, with texts allocated by the exported
 * BSTR allocator. Usage: plugin_c_host PATH-TO-libCNmPlSol.so
 * Exit status 0 when every check passed. */

#include "plugin/CNmPlSolExports.h"

#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int failures = 0;

#define CHECK(cond)                                                            \
    do {                                                                       \
        if (!(cond)) {                                                         \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond); \
            ++failures;                                                        \
        }                                                                      \
    } while (0)

static size_t Length16(const char16_t *s)
{
    size_t n = 0;
    while (s && s[n])
        ++n;
    return n;
}

static int Equal16(const char16_t *a, const char16_t *b)
{
    if (!a || !b)
        return 0;
    size_t i = 0;
    for (; a[i] && b[i]; ++i)
        if (a[i] != b[i])
            return 0;
    return a[i] == b[i];
}

static int EqualAscii(const char16_t *a, const char *b)
{
    if (!a)
        return 0;
    size_t i = 0;
    for (; a[i] && b[i]; ++i)
        if (a[i] != (unsigned char)b[i])
            return 0;
    return a[i] == 0 && b[i] == 0;
}

static int IsLowerHex16(const char16_t *s)
{
    if (Length16(s) != 16)
        return 0;
    for (size_t i = 0; i < 16; ++i)
        if (!((s[i] >= u'0' && s[i] <= u'9') || (s[i] >= u'a' && s[i] <= u'f')))
            return 0;
    return 1;
}

struct Exports {
    VOpLoadDllFn load;
    VOpLoadDllWFn loadW;
    VOpUnLoadDllFn unload;
    CambiarAlturaFn height;
    CambiarTamanoFn size;
    CambiarTamanoWFn sizeW;
    GetServerTextFn guid, name, token;
    GetServerTextWFn guidW, nameW, tokenW;
    SysAllocStringFn alloc;
    SysStringLenFn len;
    SysFreeStringFn release;
};

static void *Need(void *lib, const char *symbol)
{
    void *p = dlsym(lib, symbol);
    if (!p) {
        fprintf(stderr, "missing export %s: %s\n", symbol, dlerror());
        ++failures;
    }
    return p;
}

static const char *const kGuidNet = "{70B82B67-9BE3-4DFB-9092-781DFC626715}";
static const char *const kNameNet = "VNmPlSolBD.VNmPlSol";

static void CheckGetters(const struct Exports *x)
{
    /* The result replaces, and frees, what the variable held. */
    BSTR b = NULL;
    x->guid(&b);
    CHECK(EqualAscii(b, kGuidNet));
    CHECK(x->len(b) == strlen(kGuidNet));
    x->name(&b);
    CHECK(EqualAscii(b, kNameNet));
    x->token(&b);
    CHECK(IsLowerHex16(b));
    CHECK(EqualAscii(b, CNMPLSOL_PUBLIC_KEY_TOKEN));
    x->release(b);
    x->guid(NULL);

    const char16_t *out = NULL;
    const char16_t *guid = x->guidW(&out);
    CHECK(guid == out);
    CHECK(EqualAscii(guid, kGuidNet));
    CHECK(EqualAscii(x->nameW(&out), kNameNet));
    CHECK(EqualAscii(out, kNameNet));
    CHECK(Equal16(x->tokenW(NULL), x->tokenW(&out)));
    CHECK(IsLowerHex16(out));
}

static void ResizeCalls(const struct Exports *x)
{
    x->size(800, 600);
    x->height(450);
    x->sizeW(u"700", u"500");
    x->size(-1, -1);
    x->size(674, 433);
}

/* Calls `call` with standard error going to a file; answers what was
 * written there (at most size - 1 bytes, zero-terminated). */
static size_t CaptureStderr(void (*call)(const struct Exports *), const struct Exports *x, char *out, size_t size)
{
    out[0] = 0;
    FILE *file = tmpfile();
    CHECK(file != NULL);
    if (!file)
        return 0;
    fflush(stderr);
    const int saved = dup(2);
    dup2(fileno(file), 2);
    call(x);
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    rewind(file);
    const size_t n = fread(out, 1, size - 1, file);
    out[n] = 0;
    fclose(file);
    return n;
}

static void ResizeWithLetters(const struct Exports *x)
{
    x->sizeW(u"abc", u"500");
}

/* Nobody can answer a message box here (no screen a user sees): the
 * conversion error of a width that is no number is written to standard
 * error on one line, and the call returns instead of waiting for a click. */
static void UnansweredErrorGoesToStandardError(const struct Exports *x)
{
    char written[4096];
    CaptureStderr(ResizeWithLetters, x, written, sizeof written);
    const char *line = strstr(written, "'abc'");
    CHECK(line != NULL);
    if (!line)
        return;
    while (line > written && line[-1] != '\n')
        --line;
    const char *end = strchr(line, '\n');
    CHECK(end != NULL);
    fprintf(stderr, "the error as written: %.*s\n", end ? (int)(end - line) : (int)strlen(line), line);
}

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s PATH-TO-libCNmPlSol.so\n", argv[0]);
        return 2;
    }
    void *lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!lib) {
        fprintf(stderr, "cannot open %s: %s\n", argv[1], dlerror());
        return 2;
    }

    struct Exports x;
    *(void **)&x.load = Need(lib, "VOpLoadDll");
    *(void **)&x.loadW = Need(lib, "VOpLoadDllW");
    *(void **)&x.unload = Need(lib, "VOpUnLoadDll");
    *(void **)&x.height = Need(lib, "CambiarAltura");
    *(void **)&x.size = Need(lib, "CambiarTamano");
    *(void **)&x.sizeW = Need(lib, "CambiarTamanoW");
    *(void **)&x.guid = Need(lib, "getServerGuidNet");
    *(void **)&x.name = Need(lib, "getServerNameNet");
    *(void **)&x.token = Need(lib, "getServerPublicT");
    *(void **)&x.guidW = Need(lib, "getServerGuidNetW");
    *(void **)&x.nameW = Need(lib, "getServerNameNetW");
    *(void **)&x.tokenW = Need(lib, "getServerPublicTW");
    *(void **)&x.alloc = Need(lib, "SysAllocString");
    *(void **)&x.len = Need(lib, "SysStringLen");
    *(void **)&x.release = Need(lib, "SysFreeString");
    if (failures)
        return 1;

    /* Before any load. */
    CheckGetters(&x);

    /* Load with length-prefixed texts; they are the host's and freed here. */
    const char16_t *texts[8] = {u"DCOM", u"DEMO", u"localhost", u"ADMIN", u"secret", u"1",
                                u"FEC=01/01/2023 \"AND cod_empr = 1\" NIV=2", u"8.5.1;2023-01-30"};
    BSTR b[8];
    for (int i = 0; i < 8; ++i) {
        b[i] = x.alloc(texts[i]);
        CHECK(b[i] != NULL);
        CHECK(x.len(b[i]) == Length16(texts[i]));
    }
    const uint32_t first = x.load(12345u, b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    for (int i = 0; i < 8; ++i)
        x.release(b[i]);
    CHECK(first != 0);
    ResizeCalls(&x);
    UnansweredErrorGoesToStandardError(&x);
    CheckGetters(&x);
    x.unload();

    /* Load with zero-terminated texts. */
    const uint32_t second = x.loadW(0, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]);
    CHECK(second != 0);
    ResizeCalls(&x);
    /* A second load while loaded answers the same window. */
    CHECK(x.loadW(0, texts[0], texts[1], texts[2], texts[3], texts[4], texts[5], texts[6], texts[7]) == second);
    CheckGetters(&x);
    x.unload();
    /* A second unload and resizes after it do nothing. */
    x.unload();
    ResizeCalls(&x);

    /* Null texts are empty texts. */
    CHECK(x.loadW(0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL) != 0);
    x.unload();
    CHECK(x.load(0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL) != 0);
    x.unload();

    /* A parameter string of 32,767 characters. */
    enum { kLong = 32767 };
    char16_t *longText = malloc((kLong + 1) * sizeof(char16_t));
    CHECK(longText != NULL);
    if (longText) {
        for (int i = 0; i < kLong; ++i)
            longText[i] = (i % 4 == 3) ? u' ' : (i % 4 == 0 ? u'"' : u'p');
        longText[kLong] = 0;
        BSTR longBstr = x.alloc(longText);
        CHECK(x.len(longBstr) == kLong);
        CHECK(x.load(0, b[0] = x.alloc(u"DCOM"), NULL, NULL, NULL, NULL, NULL, longBstr, NULL) != 0);
        x.release(b[0]);
        x.release(longBstr);
        x.unload();
        CHECK(x.loadW(0, NULL, NULL, NULL, longText, NULL, NULL, longText, longText) != 0);
        x.unload();
        free(longText);
    }

    /* After the unload the getters still answer. */
    CheckGetters(&x);

    /* The library stays open: the Qt application object the module created
     * for this host lives until the process ends. */
    if (failures) {
        fprintf(stderr, "%d check(s) failed\n", failures);
        return 1;
    }
    printf("all checks passed\n");
    return 0;
}
