/*
 * Writes small GLSL files into a scratch folder, has the factories build programs from them, and
 * checks the results against GL state, the captured output and the objects' own fields. The tests
 * follow a shader from its file through include expansion, compiling, linking and caching to its
 * use by setters and renderers. The factories and the GL context are shared by the whole process,
 * so cached names outlive a test, and tests that change the shader folder, the active texture unit
 * or the lighting program must set them back or set them anew.
 */
#include "BasicLighting.h"
#include "ChartGL.h"
#include "CPlanetBaseRenderer.h"
#include "GLSLLog.h"
#include "TGLSLObjectFactory.h"
#include "TGLSLProgramFactory.h"
#include "TGLSLVertexArrayObject.h"
#include "TGLSLVertexBufferObject.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace {

const char* kVertex = R"(attribute vec4 a_Position;
uniform vec4 u_Tint;
varying vec4 v_Tint;
void main() { v_Tint = u_Tint; gl_Position = a_Position; }
)";
const char* kFragment = R"(precision mediump float;
varying vec4 v_Tint;
void main() { gl_FragColor = v_Tint; }
)";
const char* kPlainFragment = "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0); }\n";

// Gives each test a current GL context and a scratch folder named after the test, from which the
// program factory loads its shaders.
class GLProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(chartgl::MakeCurrent());
        folder = chartgl::ScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
        // The factory is a singleton, so a folder set by an earlier test would still be in force
        // without this line.
        TGLSLProgramFactory::Instance().shaderFolder = folder;
    }
    void Write(const std::string& relative, const std::string& text)
    {
        chartgl::WriteTextFile(folder + "/" + relative, text);
    }
    // Asks GL itself rather than a program's inUse flag, so a test can notice when the two
    // disagree.
    static GLint CurrentProgram()
    {
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        return current;
    }
    std::string folder;
};

TEST_F(GLProgramTest, FactoryKeysAndCache)
{
    // The key joins the three names with underscores and writes NULL for a null middle or fragment
    // name. A null or empty vertex name gives an empty key, whatever the other names are.
    struct Case {
        const char *vertex, *middle, *fragment, *key;
    } cases[] = {
        {"Stars", nullptr, "Stars", "Stars_NULL_Stars"},
        {"Outline", nullptr, nullptr, "Outline_NULL_NULL"},
        {"a/b/C", "M", "D", "a/b/C_M_D"},
        {nullptr, nullptr, "F", ""},
        {"", nullptr, "F", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(MakeProgramKey(c.vertex, c.middle, c.fragment), c.key);

    TGLSLProgramFactory& factory = TGLSLProgramFactory::Instance();
    // Without a vertex name there is no key to cache under, and the result is null rather than an
    // unusable program.
    EXPECT_EQ(factory.CreateProgram(nullptr, nullptr, "Flat"), nullptr);
    EXPECT_EQ(factory.CreateProgram("", nullptr, "Flat"), nullptr);

    Write("KeyFlat.vert", kVertex);
    Write("KeyFlat.frag", kFragment);
    TGLSLProgram* program = factory.CreateProgram("KeyFlat", nullptr, "KeyFlat");
    ASSERT_NE(program, nullptr);
    EXPECT_TRUE(program->IsUsable());
    EXPECT_EQ(program->name, "KeyFlat_NULL_KeyFlat");
    // The same pointer shows that the program came from the cache and was not built a second time.
    EXPECT_EQ(factory.CreateProgram("KeyFlat", nullptr, "KeyFlat"), program);
    EXPECT_EQ(factory.FindProgram("KeyFlat_NULL_KeyFlat"), program);
    // FindProgram only looks up: an unknown key gives null and builds nothing.
    EXPECT_EQ(factory.FindProgram("KeyFlat_NULL_Other"), nullptr);
    // Both names are used by the shader code, so the linker keeps them active and they can be
    // found after linking.
    EXPECT_EQ(program->uniforms.count("u_Tint"), 1u);
    EXPECT_EQ(program->attributes.count("a_Position"), 1u);

    // A vertex-only program is cached under its own key; OpenGL ES cannot link it.
    TGLSLProgram* vertexOnly = factory.CreateProgram("KeyFlat", nullptr, nullptr);
    ASSERT_NE(vertexOnly, nullptr);
    EXPECT_NE(vertexOnly, program);
    EXPECT_EQ(vertexOnly->name, "KeyFlat_NULL_NULL");
    EXPECT_EQ(vertexOnly->shaders.size(), 1u);
    EXPECT_FALSE(vertexOnly->IsUsable());
    EXPECT_EQ(factory.CreateProgram("KeyFlat", nullptr, nullptr), vertexOnly);
}

TEST_F(GLProgramTest, ShaderNamesExtensionsAndFolders)
{
    Write("Own.vsh", kVertex);
    Write("Own.fsh", kFragment);
    Write("Sky/Deep/Nested.vert", kVertex);
    Write("Sky/Deep/Nested.frag", kFragment);
    TGLSLProgramFactory& factory = TGLSLProgramFactory::Instance();

    // A name may carry its own extension, here .vsh and .fsh; the shader's name is then stored
    // without it, as the last check on these shaders shows. Names without one are found as .vert
    // and .frag.
    TGLSLProgram* own = factory.CreateProgram("Own.vsh", nullptr, "Own.fsh");
    ASSERT_TRUE(own && own->IsUsable());
    TGLSLProgram* nested = factory.CreateProgram("Sky/Deep/Nested", nullptr, "Sky/Deep/Nested");
    ASSERT_TRUE(nested && nested->IsUsable());
    std::set<std::string> paths;
    for (auto& entry : nested->shaders) {
        const TGLSLShader& shader = *entry.second;
        EXPECT_EQ(shader.name, "Sky/Deep/Nested");
        EXPECT_EQ(shader.folder, folder);
        EXPECT_EQ(shader.fullPath, folder + "/" + shader.relativePath);
        // The source text is not kept once the shader has been built.
        EXPECT_TRUE(shader.source.empty());
        paths.insert(shader.relativePath);
    }
    // Comparing sets leaves the order in which the shaders are stored out of the test.
    EXPECT_EQ(paths, (std::set<std::string>{"Sky/Deep/Nested.vert", "Sky/Deep/Nested.frag"}));
    for (auto& entry : own->shaders) EXPECT_EQ(entry.second->name, "Own");

    // Line ends of every kind reach GL as line feeds.
    Write("Crlf/Lines.vert",
          std::string("attribute vec4 a_Position;\r\nvoid main()\r{\r\n") + "gl_Position = a_Position;\r\n}\r\n");
    Write("Crlf/Lines.frag", kPlainFragment);
    // The vertex source mixes CR LF pairs with a lone CR after main(), so both forms go through
    // the conversion.
    EXPECT_TRUE(factory.CreateProgram("Crlf/Lines", nullptr, "Crlf/Lines")->IsUsable());
}

TEST_F(GLProgramTest, IncludeDirectivesAreExpandedWhereTheyStand)
{
    // None of these files ends in a line feed, so the line feeds after the inserted text in the
    // expected results come from the expansion.
    Write("Lib/colour.glsl", "vec4 Colour() { return vec4(1.0); }");
    Write("Lib/shared.glsl", "#include \"colour.glsl\"\nfloat Shared;");
    Write("root.glsl", "float Root;");
    Write("Lib/self.glsl", "float Self;\n#include \"self.glsl\"\nfloat After;");

    // A quoted name is looked up beside the including file, and one with a leading slash from the
    // shader folder itself. A directive counts only at the start of a line, outside block comments
    // and with a quoted name; otherwise its text stays as it was. If the file cannot be opened,
    // the directive's whole line goes, which leaves just "kept".
    struct Case {
        const char* text;
        const char* expanded;
    } cases[] = {
        {"#include \"colour.glsl\"\nvoid f();", "vec4 Colour() { return vec4(1.0); }\nvoid f();"},
        {"#include \"/root.glsl\"", "float Root;\n"},
        // The included file's own includes are found beside it.
        {"#include \"shared.glsl\"\n", "vec4 Colour() { return vec4(1.0); }\nfloat Shared;\n"},
        {"int a; #include \"colour.glsl\"\n", "int a; #include \"colour.glsl\"\n"},
        {"/* note\n#include \"colour.glsl\"\n*/\n", "/* note\n#include \"colour.glsl\"\n*/\n"},
        {"/* done */\n#include \"/root.glsl\"\nx", "/* done */\nfloat Root;\nx"},
        {"#include colour.glsl\n", "#include colour.glsl\n"},
        {"#include \"missing.glsl\"\nkept", "kept"},
        // A file that includes itself is inserted once.
        {"#include \"self.glsl\"\n", "float Self;\nfloat After;\n"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The last argument is the folder of the including text, relative to the shader folder, so
        // "colour.glsl" is read from Lib/colour.glsl.
        std::string expanded = TGLSLShader::ExpandIncludes(c.text, folder, "Lib");
        std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(expanded, c.expanded) << c.text;
        // Only the case with the missing file has to leave a message; the text of the case itself
        // tells which one that is.
        if (std::string(c.text).find("missing") != std::string::npos) {
            EXPECT_NE(log.find("Cannot open missing.glsl"), std::string::npos);
        }
    }

    // Through the loader: a shader in a folder gets its include, one at the top level does not
    // (the directive stays and GLSL refuses it).
    const char* body =
        "#include \"/uniforms.glsl\"\nattribute vec4 a_Position;\n"
        "void main() { gl_Position = a_Position * u_Scale; }\n";
    Write("uniforms.glsl", "uniform float u_Scale;");
    Write("Sub/WithInclude.vert", body);
    Write("Sub/WithInclude.frag", kPlainFragment);
    Write("WithInclude.vert", body);
    Write("WithInclude.frag", kPlainFragment);
    ::testing::internal::CaptureStderr();
    TGLSLProgram* sub = TGLSLProgramFactory::Instance().CreateProgram("Sub/WithInclude", nullptr, "Sub/WithInclude");
    ::testing::internal::CaptureStdout();
    TGLSLProgram* top = TGLSLProgramFactory::Instance().CreateProgram("WithInclude", nullptr, "WithInclude");
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(sub && top);
    EXPECT_TRUE(sub->IsUsable());
    // u_Scale is declared only in uniforms.glsl, so finding it shows that the included text
    // reached the compiler.
    EXPECT_EQ(sub->uniforms.count("u_Scale"), 1u);
    EXPECT_FALSE(top->IsUsable());
}

TEST_F(GLProgramTest, CompileFailureIsReportedAndTheChartKeepsDrawing)
{
    ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), true), 0u);
    TGLSLProgram* lighting = BasicLightingProgram();
    // InitBasicLightingProgram was given the source shader folder, so the factory is pointed back
    // at the scratch folder before the names below are looked up.
    TGLSLProgramFactory::Instance().shaderFolder = folder;
    Write("Broken/Bad.vert", kVertex);
    // The missing semicolon after vec4(1.0) is deliberate: it makes the fragment shader fail while
    // the vertex shader compiles.
    Write("Broken/Bad.frag", "precision mediump float;\nvoid main() { gl_FragColor = vec4(1.0) }\n");

    // Progress notes are shown only when asked for; failures always are.
    GLSLSetVerbose(true);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    TGLSLProgram* broken = TGLSLProgramFactory::Instance().CreateProgram("Broken/Bad", nullptr, "Broken/Bad");
    // Switched off before the first assertion, because a failing ASSERT leaves the test at once
    // and verbose output would stay on for the tests after it.
    GLSLSetVerbose(false);
    std::string listing = ::testing::internal::GetCapturedStdout();
    std::string log = ::testing::internal::GetCapturedStderr();
    // A failed build still returns an object, so callers must ask IsUsable() and not just compare
    // with null.
    ASSERT_NE(broken, nullptr);
    EXPECT_FALSE(broken->IsUsable());
    EXPECT_NE(log.find("LoadSource(): Successfully loaded file; Broken/Bad.frag"), std::string::npos);
    EXPECT_NE(log.find("CompileSource(): Successfully compiled Broken/Bad vertex shader."), std::string::npos);
    EXPECT_NE(log.find("CompileSource(): Failed to compile Broken/Bad fragment shader."), std::string::npos);
    EXPECT_NE(log.find("CompileSource(): Status: "), std::string::npos);
    // Only this word is looked for, since the rest of the compiler's message is up to the driver.
    EXPECT_NE(log.find("error"), std::string::npos) << log;
    EXPECT_NE(log.find("Link(): Failed to link shader program."), std::string::npos);
    EXPECT_NE(log.find("Link(): Status: Broken/Bad_NULL_Broken/Bad: Not all shader objects are "
                       "compiled in this shader program."),
              std::string::npos);
    // The failing source is listed once, numbered.
    EXPECT_NE(listing.find("--------- Shader Source ---------\n1  precision mediump float;\n"
                           "2  void main() { gl_FragColor = vec4(1.0) }\n"
                           "-------- End Shader Source -------\n\n"),
              std::string::npos)
        << listing;

    // Asked again, the broken program comes from the cache without a second report.
    ::testing::internal::CaptureStderr();
    // Failures are cached like successes: asking again neither reads the files nor compiles them
    // anew, which the empty log below confirms.
    EXPECT_EQ(TGLSLProgramFactory::Instance().CreateProgram("Broken/Bad", nullptr, "Broken/Bad"), broken);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    // A missing file is a failed load, and the program is cached unusable too.
    ::testing::internal::CaptureStderr();
    TGLSLProgram* missing = TGLSLProgramFactory::Instance().CreateProgram("Gone/None", nullptr, "Gone/None");
    log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(missing, nullptr);
    EXPECT_FALSE(missing->IsUsable());
    EXPECT_NE(log.find("LoadSource(): Failed to load file; Gone/None.vert"), std::string::npos);

    // The lighting program still draws.
    lighting->Use();
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // An error left over from the broken programs would show up here, as GL keeps an error until
    // it is read.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(CurrentProgram(), static_cast<GLint>(lighting->handle));
}

TEST_F(GLProgramTest, LinkFailureAndWarnings)
{
    // Both shaders compile, but their varyings disagree.
    Write("Mismatch/M.vert",
          "attribute vec4 a_Position;\nvarying vec3 v_X;\n"
          "void main() { v_X = a_Position.xyz; gl_Position = a_Position; }\n");
    Write("Mismatch/M.frag",
          "precision mediump float;\nvarying vec4 v_X;\n"
          "void main() { gl_FragColor = v_X; }\n");
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    TGLSLProgram* mismatch = TGLSLProgramFactory::Instance().CreateProgram("Mismatch/M", nullptr, "Mismatch/M");
    ::testing::internal::GetCapturedStdout();
    std::string log = ::testing::internal::GetCapturedStderr();
    ASSERT_NE(mismatch, nullptr);
    // With both shaders compiled, the failure can only come from linking: v_X is a vec3 in one and
    // a vec4 in the other.
    for (auto& entry : mismatch->shaders) EXPECT_TRUE(entry.second->compiled);
    EXPECT_FALSE(mismatch->IsUsable());
    EXPECT_NE(log.find("Link(): Failed to link shader program."), std::string::npos);
    EXPECT_NE(mismatch->status.find("error"), std::string::npos) << mismatch->status;

    // A compile log with a warning: the shader compiled but its status check fails; the program
    // links.
    Write("Warn/W.vert",
          "attribute vec4 a_Position;\n"
          "void main() { float unset; gl_Position = a_Position * unset; }\n");
    // The vertex shader above reads a variable that was never set, which is legal GLSL but draws a
    // warning from the compiler.
    Write("Warn/W.frag", kPlainFragment);
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    TGLSLProgram* warned = TGLSLProgramFactory::Instance().CreateProgram("Warn/W", nullptr, "Warn/W");
    std::string listing = ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    ASSERT_NE(warned, nullptr);
    TGLSLShader* vertex = nullptr;
    // The vertex shader is picked by its type, so the test does not depend on how the shaders are
    // keyed.
    for (auto& entry : warned->shaders)
        if (entry.second->type == GL_VERTEX_SHADER) vertex = entry.second.get();
    ASSERT_NE(vertex, nullptr);
    EXPECT_TRUE(vertex->compiled);
    EXPECT_NE(vertex->status.find("warning"), std::string::npos) << vertex->status;
    // compiled and CheckStatus() answer different questions: the first is GL's verdict, the second
    // also turns false on a log that holds only a warning. Usability must therefore not be taken
    // from CheckStatus().
    EXPECT_FALSE(vertex->CheckStatus());
    // The warning alone was enough to have the source listed.
    EXPECT_TRUE(vertex->sourcePrinted);
    EXPECT_TRUE(warned->IsUsable());
}

TEST_F(GLProgramTest, SourceListingNumbersLines)
{
    std::string shortSource =
        "attribute vec4 a_Position;\nvoid main()\n{\n"
        "gl_Position = a_Position;\n}\n";
    std::string longSource = "attribute vec4 a_Position;\n";
    for (int i = 0; i < 117; ++i) longSource += "// " + std::string(i == 5 ? 600 : 10, 'x') + "\n";
    longSource += "void main() { gl_Position = a_Position; }\n";
    ASSERT_EQ(std::count(longSource.begin(), longSource.end(), '\n'), 119);
    longSource += "// last line without a line feed";
    Write("List/Short.vert", shortSource);
    Write("List/Long.vert", longSource);

    ::testing::internal::CaptureStderr();
    // Constructing a shader already loads and compiles it, so no program is needed here.
    TGLSLShader shortShader(GL_VERTEX_SHADER, "List/Short");
    TGLSLShader longShader(GL_VERTEX_SHADER, "List/Long");
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(shortShader.compiled && longShader.compiled);

    ::testing::internal::CaptureStdout();
    shortShader.PrintSource();
    std::string listing = ::testing::internal::GetCapturedStdout();
    // Five lines need one digit, so the numbers are not padded. The line feed at the end of the
    // source does not start a sixth line.
    EXPECT_EQ(listing,
              "--------- Shader Source ---------\n1  attribute vec4 a_Position;\n"
              "2  void main()\n3  {\n4  gl_Position = a_Position;\n5  }\n"
              "-------- End Shader Source -------\n\n");
    EXPECT_TRUE(shortShader.sourcePrinted);

    ::testing::internal::CaptureStdout();
    longShader.PrintSource();
    listing = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(listing.find("001  attribute vec4 a_Position;\n"), listing.find('\n') + 1);
    // Three characters of "// ", 493 letters and three dots make 499, the most that is shown of a
    // line after its number.
    EXPECT_NE(listing.find("007  // " + std::string(493, 'x') + "...\n"), std::string::npos);
    EXPECT_NE(listing.find("120  // last line without a line feed\n"), std::string::npos);
    // The unfinished last line is listed once and no empty line follows it.
    EXPECT_EQ(listing.find("121  "), std::string::npos);
}

TEST_F(GLProgramTest, SettersLookNamesUpAndUnuseOnlyWhenInUse)
{
    Write("Set.vert", kVertex);
    Write("Set.frag", kFragment);
    TGLSLProgram* program = TGLSLProgramFactory::Instance().CreateProgram("Set", nullptr, "Set");
    ASSERT_TRUE(program && program->IsUsable());
    program->Use();
    EXPECT_TRUE(program->inUse);

    // A failed lookup gives -1 and leaves its reason in status, which the next failed lookup
    // overwrites.
    EXPECT_EQ(program->UniformLocation("u_Missing"), -1);
    EXPECT_EQ(program->status, "No such uniform variable named: u_Missing");
    EXPECT_EQ(program->AttribLocation("a_Missing"), -1);
    EXPECT_EQ(program->status, "No such vertex attribute named: a_Missing");
    // A setter for an unknown name records the reason in status and raises no GL error, so a
    // uniform that the linker dropped does no harm.
    program->SetUniform1f("u_Other", 1.0f);
    EXPECT_EQ(program->status, "No such uniform variable named: u_Other");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The texture is bound on its unit although the sampler is missing; unit 0 is active after.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    program->SetTexture("texture", 2, texture);
    GLint bound = 0, active = 0;
    // GL_TEXTURE_BINDING_2D answers for the active unit, so unit 2 has to be active before the
    // binding is read.
    glActiveTexture(GL_TEXTURE2);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    glActiveTexture(GL_TEXTURE0);
    EXPECT_EQ(bound, static_cast<GLint>(texture));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);

    float tint[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    program->SetUniform3f("u_Tint", 1, 2, 3);  // wrong size: GL refuses, nothing else breaks
    // Reads away the error that the wrong size has just caused, so that the check further down
    // sees only what SetAttribfv does.
    glGetError();
    program->SetAttribfv("a_Position", 4, tint);
    GLfloat current[4] = {};
    // SetAttribfv sets the attribute's constant value, not an array, so it is read back as the
    // current value; element 1 of tint is 0.5.
    glGetVertexAttribfv(program->AttribLocation("a_Position"), GL_CURRENT_VERTEX_ATTRIB, current);
    EXPECT_FLOAT_EQ(current[1], 0.5f);
    // GL attributes have one to four components, so a count of 5 has no matching call.
    program->SetAttribfv("a_Position", 5, tint);  // no such count: nothing happens
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    program->Unuse();
    EXPECT_FALSE(program->inUse);
    EXPECT_EQ(CurrentProgram(), 0);
    // Not in use: GL is left alone.
    glUseProgram(program->handle);
    glActiveTexture(GL_TEXTURE3);
    // The program was made current through GL directly, so inUse is still false. Unuse() goes by
    // that flag, and must therefore leave both the current program and texture unit 3 as they are.
    program->Unuse();
    EXPECT_EQ(CurrentProgram(), static_cast<GLint>(program->handle));
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE3);
    // The context is shared with the other tests, so the unit and the program go back to their
    // defaults.
    glActiveTexture(GL_TEXTURE0);
    glUseProgram(0);
    glDeleteTextures(1, &texture);
}

TEST_F(GLProgramTest, VertexObjectsShareOneNameSpace)
{
    TGLSLObjectFactory& objects = TGLSLObjectFactory::Instance();
    // The factory keeps its objects beyond this test, so a name used here is taken for every later
    // test in the process.
    TGLSLBindableObject* array = objects.GetVertexArrayObject("VAOShared");
    EXPECT_EQ(objects.GetVertexArrayObject("VAOShared"), array);
    // The other kind under a taken name gives the object already there.
    EXPECT_EQ(objects.GetVertexBufferObject("VAOShared", GL_ARRAY_BUFFER), array);
    // The request for a buffer returned the array, so callers must check the kind before casting,
    // as is done here.
    ASSERT_NE(dynamic_cast<TGLSLVertexArrayObject*>(array), nullptr);
    auto* vao = static_cast<TGLSLVertexArrayObject*>(array);
    // The GL object is created by the first Bind(), not by the factory; until then the handle is
    // 0.
    EXPECT_EQ(vao->handle, 0u);
    EXPECT_TRUE(vao->Bind());
    EXPECT_NE(vao->handle, 0u);
    vao->Unbind();

    auto* vbo =
        dynamic_cast<TGLSLVertexBufferObject*>(objects.GetVertexBufferObject("VBOShared", GL_ELEMENT_ARRAY_BUFFER));
    ASSERT_NE(vbo, nullptr);
    EXPECT_EQ(vbo->target, static_cast<GLenum>(GL_ELEMENT_ARRAY_BUFFER));
    EXPECT_TRUE(vbo->Bind());
    GLint bound = 0;
    // GL stores the element buffer binding in the current vertex array object, so it has to be
    // read before another one is bound.
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, static_cast<GLint>(vbo->handle));
    vbo->Unbind();
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
}

TEST_F(GLProgramTest, RenderersSwapProgramsWithTheLightingProgram)
{
    // The second argument also decides where renderers look for their shaders: true selects the
    // v300es folders.
    ASSERT_NE(InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), true), 0u);
    TGLSLProgram* lighting = BasicLightingProgram();
    TGLSLProgramFactory::Instance().shaderFolder = folder;
    Write("Body/v300es/Good.vert",
          "#version 300 es\nin vec4 a_Position;\n"
          "void main() { gl_Position = a_Position; }\n");
    Write("Body/v300es/Good.frag",
          "#version 300 es\nprecision highp float;\nout vec4 colour;\n"
          "void main() { colour = vec4(1.0); }\n");

    CPlanetBaseRenderer good;
    EXPECT_EQ(good.vertexCapacity, 0u);
    EXPECT_FALSE(good.supportTested);
    // The version folder goes between the two names, and the result serves for both shaders, hence
    // Body/v300es/Good twice in the key below.
    good.initShaders("Body", "Good");
    ASSERT_NE(good.program, nullptr);
    EXPECT_EQ(good.program->name, "Body/v300es/Good_NULL_Body/v300es/Good");
    ASSERT_TRUE(good.vertexArray && good.vertexBuffer);
    EXPECT_EQ(good.vertexBuffer->target, static_cast<GLenum>(GL_ARRAY_BUFFER));
    // The first call to isSupported() does the test and sets supportTested.
    EXPECT_TRUE(good.isSupported());
    EXPECT_TRUE(good.supportTested);

    // beginRender() makes the renderer's program and vertex array current in place of the lighting
    // program. It must have succeeded before endRender() is called.
    ASSERT_TRUE(good.beginRender());
    EXPECT_EQ(CurrentProgram(), static_cast<GLint>(good.program->handle));
    EXPECT_FALSE(lighting->inUse);
    GLint binding = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
    EXPECT_EQ(binding, static_cast<GLint>(good.vertexArray->handle));
    // endRender() hands the lighting program back and clears both bindings, so later drawing
    // cannot change this renderer's vertex state by accident.
    good.endRender();
    EXPECT_EQ(CurrentProgram(), static_cast<GLint>(lighting->handle));
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &binding);
    EXPECT_EQ(binding, 0);
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &binding);
    EXPECT_EQ(binding, 0);

    // Without its files the renderer is unsupported, its pass skipped, and the lighting
    // program stays current.
    CRenderer missing;
    ::testing::internal::CaptureStderr();
    missing.initShaders("Body", "Absent");
    ::testing::internal::GetCapturedStderr();
    EXPECT_FALSE(missing.isSupported());
    // A pass that returns false has changed nothing, so there is no endRender() to pair with it.
    EXPECT_FALSE(missing.beginRender());
    EXPECT_EQ(CurrentProgram(), static_cast<GLint>(lighting->handle));

    // A name taken by the other kind of object counts as none.
    TGLSLObjectFactory::Instance().GetVertexBufferObject("VAOClash", GL_ARRAY_BUFFER);
    // initShaders() names its vertex array "VAO" followed by the shader name, so "Clash" meets the
    // buffer registered above as VAOClash.
    CRenderer clash;
    ::testing::internal::CaptureStderr();
    clash.initShaders("Body", "Clash");
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(clash.vertexArray, nullptr);
    EXPECT_FALSE(clash.isSupported());

    // Shaders of OpenGL ES 2 contexts come from the v100es folders.
    InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), false);
    TGLSLProgramFactory::Instance().shaderFolder = folder;
    CRenderer older;
    ::testing::internal::CaptureStderr();
    older.initShaders("Body", "Good");
    std::string log = ::testing::internal::GetCapturedStderr();
    // The program exists although its files do not, so its name can still show which folder was
    // tried.
    EXPECT_EQ(older.program->name, "Body/v100es/Good_NULL_Body/v100es/Good");
    EXPECT_NE(log.find("Failed to load file; Body/v100es/Good.vert"), std::string::npos);
    // Renderers set up after this point in the same process get v300es shaders again.
    InitBasicLightingProgram(chartgl::SourceShaderFolder().c_str(), true);
}

}  // namespace
