import QtQuick 2.15
import QtQuick3D

Node {
    id: rootNode

    Model {
        id: model
        x: 0
        y: 0
        z: 0
        scale.x: 8
        scale.y: 8
        scale.z: 8
        source: "../meshes/model.mesh"

        DefaultMaterial {
            id: material01_material
            diffuseMap: Texture {
                source: "../images/model.bmp"
                tilingModeHorizontal: Texture.Repeat
                tilingModeVertical: Texture.Repeat
            }
        }

        DefaultMaterial {
            id: material02_material
        }

        DefaultMaterial {
            id: material03_material
            diffuseColor: "#ffd1ccc8"
        }

        DefaultMaterial {
            id: material04_material
            diffuseColor: "#ffb1b1b1"
        }

        DefaultMaterial {
            id: material05_material
            diffuseMap: Texture {
                source: "../images/model.bmp"
                tilingModeHorizontal: Texture.Repeat
                tilingModeVertical: Texture.Repeat
            }
        }

        DefaultMaterial {
            id: material06_material
            diffuseMap: Texture {
                source: "../images/model.bmp"
                tilingModeHorizontal: Texture.Repeat
                tilingModeVertical: Texture.Repeat
            }
        }

        DefaultMaterial {
            id: material07_material
            diffuseMap: Texture {
                source: "../images/model.bmp"
                tilingModeHorizontal: Texture.Repeat
                tilingModeVertical: Texture.Repeat
            }
        }

        materials: [
            material01_material,
            material02_material,
            material03_material,
            material04_material,
            material05_material,
            material06_material,
            material07_material
        ]
    }
}
