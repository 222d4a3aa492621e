/* Links the plug-in, round-trips a text through the BSTR helpers and reads
 * the application server's name; prints it and exits 0 when all is right. */
#include <CNmPlSolExports.h>

#include <stdio.h>
#include <string.h>

static const char *const kNameNet = "VNmPlSolBD.VNmPlSol";

int main(void)
{
    static const char16_t hello[] = u"hola";
    BSTR text = SysAllocString(hello);
    if (!text || SysStringLen(text) != 4 || memcmp(text, hello, sizeof hello) != 0) {
        fprintf(stderr, "SysAllocString did not copy the text\n");
        return 1;
    }
    SysFreeString(text);

    const char16_t *name = getServerNameNetW(NULL);
    char ascii[64];
    size_t n = 0;
    for (; name && name[n] && n + 1 < sizeof ascii; ++n)
        ascii[n] = (char)name[n];
    ascii[n] = '\0';
    if (strcmp(ascii, kNameNet) != 0) {
        fprintf(stderr, "getServerNameNetW gave '%s', not '%s'\n", ascii, kNameNet);
        return 1;
    }
    printf("linked the installed plug-in: %s\n", ascii);
    return 0;
}
