// The GPU copies of meshes: uploaded on first draw, sent again when the mesh
// changes, released when it goes or when no live renderer has shown it for a
// while.
#include "engine/render/Renderer.h"

#include <limits>

#include "engine/core/Log.h"
#include "engine/mesh/Mesh.h"
#include "engine/render/RendererInternal.h"

namespace dl {

using namespace render_detail;

namespace {

// 20 bytes a vertex: the normal and colour go as the mesh keeps them (a byte a
// component, normalised by the GPU).
struct MeshVertex {
  float position[3];
  VertexNormal normal;
  VertexColor color;
};
static_assert(sizeof(MeshVertex) == 20);

}  // namespace

// The map keeps what was uploaded per mesh address, with the mesh's serial
// and version: a changed version is sent again, another serial is a new mesh.
const Renderer::GpuMesh* Renderer::Upload(const Mesh& mesh) {
  auto it = meshes_.find(&mesh);
  if (it != meshes_.end()) {
    GpuMesh& known = it->second;
    known.lastUsed = frame_;
    if (known.meshSerial == mesh.serial && known.version == mesh.version) return &known;
    if (known.meshSerial != mesh.serial) {
      // A new mesh where a destroyed one lived: free the old copy.
      FreeGpu(known);
      meshes_.erase(it);
      it = meshes_.end();
    }
  }
  const size_t n = mesh.positions.size();
  if (n == 0) return nullptr;
  static std::vector<MeshVertex> verts;  // kept for its room: one renderer, on the GL thread
  verts.resize(n);
  const bool hasNormals = mesh.normals.size() == n, hasColors = mesh.colors.size() == n;
  const VertexNormal up(Vec3(0, 1, 0));
  for (size_t i = 0; i < n; ++i) {
    MeshVertex& v = verts[i];
    const Vec3& p = mesh.positions[i];
    v.position[0] = p.x, v.position[1] = p.y, v.position[2] = p.z;
    v.normal = hasNormals ? mesh.normals[i] : up;
    v.color = hasColors ? mesh.colors[i] : VertexColor();
  }
  // Indices that point past the vertices would read outside the buffer: such a mesh is refused.
  for (uint32_t index : mesh.indices)
    if (index >= n) {
      badMeshLog_.Warn("renderer: a mesh has an index %u past its %zu vertices; not drawn", index, n);
      return nullptr;
    }

  GpuMesh g;
  if (it != meshes_.end()) g = it->second;  // same mesh, new data: keep its objects
  if (!g.vao) {
    glGenVertexArrays(1, &g.vao);
    glGenBuffers(1, &g.vbo);
  }
  glBindVertexArray(g.vao);
  glBindBuffer(GL_ARRAY_BUFFER, g.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(verts.size() * sizeof(MeshVertex)), verts.data(),
               GL_STATIC_DRAW);
  const GLsizei stride = sizeof(MeshVertex);
  Attribute(0, 3, GL_FLOAT, stride, offsetof(MeshVertex, position));
  glEnableVertexAttribArray(1);  // signed bytes, normalised to -1..1
  glVertexAttribPointer(1, 3, GL_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(MeshVertex, normal)));
  Attribute(2, 4, GL_UNSIGNED_BYTE, stride, offsetof(MeshVertex, color));
  g.indexed = !mesh.indices.empty();
  if (g.indexed) {
    if (!g.ibo) glGenBuffers(1, &g.ibo);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g.ibo);
    if (n <= std::numeric_limits<uint16_t>::max() + size_t{1}) {  // half the bytes, and half to read per draw
      static std::vector<uint16_t> shortIndices;
      shortIndices.assign(mesh.indices.begin(), mesh.indices.end());
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(shortIndices.size() * sizeof(uint16_t)),
                   shortIndices.data(), GL_STATIC_DRAW);
      g.indexType = GL_UNSIGNED_SHORT;
    } else {
      glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.indices.size() * sizeof(uint32_t)),
                   mesh.indices.data(), GL_STATIC_DRAW);
      g.indexType = GL_UNSIGNED_INT;
    }
    g.count = static_cast<int32_t>(mesh.indices.size());
  } else {
    g.count = static_cast<int32_t>(n - n % 3);
  }
  glBindVertexArray(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  g.version = mesh.version;
  g.meshSerial = mesh.serial;
  g.lastUsed = frame_;
  ++stats_.meshUploads;
  return &(meshes_[&mesh] = g);
}

Renderer::GpuMesh* Renderer::MarkUsed(const Mesh& mesh) {
  auto it = meshes_.find(&mesh);
  if (it == meshes_.end()) return nullptr;
  it->second.lastUsed = frame_;
  return &it->second;
}

void Renderer::FreeGpu(GpuMesh& g) {
  glDeleteVertexArrays(1, &g.vao);
  glDeleteBuffers(1, &g.vbo);
  if (g.ibo) glDeleteBuffers(1, &g.ibo);
  g.vao = g.vbo = g.ibo = 0;
}

void Renderer::FreeUnused() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (frame_ - it->second.lastUsed > kKeepUnusedFrames) {
      FreeGpu(it->second);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

void Renderer::ReleaseMesh(Mesh& mesh) {
  auto it = meshes_.find(&mesh);
  if (it == meshes_.end()) return;
  FreeGpu(it->second);
  meshes_.erase(it);
}

}  // namespace dl
