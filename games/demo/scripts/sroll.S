Glomix Demo

the epilogue

Pictures drawn by code
Music played by code
A voice made by code

The meadow
The room
The night sky

Thank you for playing.
}
