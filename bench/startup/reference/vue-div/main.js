import { createApp } from 'vue'
import { block } from './block.js'

const place = document.getElementById('app')
createApp({ render: block }).mount(place)
delete place.dataset.firstFrame
