import QtQuick 2.15
import QtQuick3D
import QtQuick3D.Helpers

View3D {
    id: view
    anchors.fill: parent

    environment: SceneEnvironment {
        id: environment
        backgroundMode: SceneEnvironment.SkyBox
        antialiasingMode: SceneEnvironment.SSAA
        antialiasingQuality: SceneEnvironment.VeryHigh
        // 1.0 is the unscaled probe; the scene is meant to be lit at one and a half times that.
        probeExposure: 1.5
        probeHorizon: 0.0
        // The sky box's picture, prefiltered ahead of time: from the .hdr itself Qt Quick 3D
        // would prefilter it on the GUI thread before the first frame, for seconds.
        lightProbe: Texture {
            source: "../images/skybox.ktx"
        }
    }

    function quickSetData(data) {
        model.eulerRotation = data
        return data
    }

    MouseArea {
        id: mouseArea
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons

        onClicked: (mouse) => {
            if (mouse.button === Qt.RightButton) {
                camera.position = camera.initPostion
                camera.fieldOfView = camera.initFieldOfView
                camera.eulerRotation = camera.initEulerRotation
            }
        }

        onWheel: (wheel) => {
            const max = 60
            const min = 20
            const delta = 5
            if (wheel.angleDelta.y > 0) {
                if (camera.fieldOfView < max)
                    camera.fieldOfView += delta
            } else if (camera.fieldOfView > min) {
                camera.fieldOfView -= delta
            }
        }
    }

    Rectangle {
        id: rectangle
        anchors.fill: parent
        color: "transparent"
        border.width: 1
        border.color: "lightgray"
    }

    PerspectiveCamera {
        id: camera
        readonly property real initFieldOfView: 30
        readonly property vector3d initPostion: Qt.vector3d(0, 0, 300)
        readonly property vector3d initEulerRotation: Qt.vector3d(0, 0, 0)
        clipNear: 1
        clipFar: 1000000
        position: initPostion
        fieldOfView: initFieldOfView
        eulerRotation: initEulerRotation
        fieldOfViewOrientation: PerspectiveCamera.Vertical
    }

    WasdController {
        id: wasdController
        controlledObject: camera
        acceptedButtons: Qt.LeftButton
        keysEnabled: false
        mouseEnabled: true
        xInvert: false
        yInvert: true
        xSpeed: 0.2
        ySpeed: 0.2
    }

    CameraModel {
        id: model
        readonly property vector3d initScale: Qt.vector3d(1, 1, 1)
        readonly property vector3d initPostion: Qt.vector3d(0, 0, 0)
        readonly property vector3d initEulerRotation: Qt.vector3d(0, -90, 0)
        scale: initScale
        position: initPostion
        eulerRotation: initEulerRotation
    }
}
